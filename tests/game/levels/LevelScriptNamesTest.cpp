// A level script named after a scene ("Level17", "ZGLevel29") runs in that scene and no other, so
// renumbering the campaign cannot leave a script behind under another level's name. Scripts
// shared by several levels are named for what they do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace {

void collectTypes(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("type"); it != j.end() && it->is_string()) out.insert(it->get<std::string>());
        for (const auto& [key, value] : j.items()) collectTypes(value, out);
    } else if (j.is_array()) {
        for (const auto& value : j) collectTypes(value, out);
    }
}

TEST(LevelScriptNames, AScriptNamedAfterALevelRunsOnlyInThatLevel) {
    const test_support::Pattern levelName(R"((ZG)?Level\d+)");
    std::map<std::string, std::set<std::string>> scenesOfScript;
    int scenes = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TOVREL_SOURCE_DIR) / "content" / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::set<std::string> types;
        collectTypes(test_support::parseJsonFile(entry.path()), types);
        for (const std::string& t : types)
            if (levelName.matchesWhole(t)) scenesOfScript[t].insert(entry.path().stem().string());
        ++scenes;
    }
    EXPECT_GT(scenes, 30);
    EXPECT_EQ(scenesOfScript.count("ZGLevel29"), 1u) << "the reader finds the scripts it is meant to";
    for (const auto& [script, where] : scenesOfScript)
        EXPECT_EQ(where, std::set<std::string>{script}) << script << " runs in another level's scene";
}

}  // namespace
