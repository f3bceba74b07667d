// The shipped levels' hints: each is a real text with a threshold, and its prompt lies where the
// sphere ignores taps while it shows, so pressing it never also shrinks or grows the sphere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneLoader.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiRect.h"
#include "game/flow/HintContent.h"
#include "game/flow/HintHandler.h"
#include "support/TestSupport.h"
#include "tools/levelcheck/LevelSession.h"

namespace {

HintHandler* findHints(tovrel::Object& o) {
    if (auto* h = o.getComponent<HintHandler>()) return h;
    for (const auto& c : o.children())
        if (HintHandler* h = findHints(*c)) return h;
    return nullptr;
}

TEST(HintContent, LevelsHaveHintsWhosePromptsSitInTheReservedArea) {
    tovrel::log::setStderr(false);
    levelcheck::registerEverythingOnce();
    std::vector<std::string> scenes;
    {
        levelcheck::LevelSession probe("Level1");
        std::string error;
        ASSERT_TRUE(probe.start(error)) << error;
        const test_support::Pattern numbered("(ZG)?Level([1-9][0-9]*)");
        for (const auto& name : probe.engine().scenes().names())
            if (numbered.matchesWhole(name)) scenes.push_back(name);
    }
    ASSERT_FALSE(scenes.empty());
    constexpr int W = levelcheck::kScreenWidth, H = levelcheck::kScreenHeight;
    int withHints = 0;
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene);
        levelcheck::LevelSession session(scene);
        std::string error;
        ASSERT_TRUE(session.start(error)) << error;
        session.frame();
        HintHandler* hints = nullptr;
        for (const auto& root : session.engine().scene().roots())
            if (!hints) hints = findHints(*root);
        // A level just added may not have its hint yet; the ones shipped with hints are counted below.
        if (!hints) continue;
        ++withHints;
        EXPECT_TRUE(hints->hintEnabled);
        EXPECT_GE(hints->hint.size(), 20u) << "a short, concrete hint";
        EXPECT_TRUE(hints->showHintAfterTime > 0 || hints->showHintAfterAttempts > 0);
        ASSERT_TRUE(hints->hintPrompt);
        ASSERT_TRUE(hints->hintTextObject);
        // Shown, the prompt's rectangle lies strictly inside the bottom fifth's middle third.
        hints->showHintPrompt();
        auto* rect = hints->hintPrompt->getComponent<tovrel::UiRect>();
        ASSERT_TRUE(rect);
        const tovrel::Rect2 r = rect->worldRect();
        EXPECT_GT(r.min.x, static_cast<float>(W / 3));
        EXPECT_LT(r.max.x, static_cast<float>(W - W / 3));
        EXPECT_GE(r.min.y, 0.0f);
        EXPECT_LT(r.max.y, static_cast<float>(H / 5));
    }
    // Every numbered level shipped with the hints (1, 2, 3, 5, 6, 7, 9, 10, 11, 18, 26; ZG 4, 13, 16, 22).
    EXPECT_GE(withHints, 15);
    tovrel::log::setStderr(true);
}

}  // namespace

namespace {

// The content check's hint rules on a small content folder: a level with a second handler, a level
// that carries another level's text, and levels whose hints are their own.
TEST(HintContent, TheContentCheckRefusesASecondHandlerAndAnotherLevelsHint) {
    levelcheck::registerEverythingOnce();
    TestTempDir dir("hint-content");
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "prefabs");
    std::filesystem::create_directories(dir / "materials");
    auto scene = [&](const std::string& name, std::vector<std::string> hints) {
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& h : hints)
            objects.push_back({{"name", "Hints"}, {"components", {{{"type", "HintHandler"}, {"hint", h}}}}});
        std::ofstream(dir / "scenes" / (name + ".json")) << test_support::dumpJson({{"format", 1}, {"objects", objects}});
    };
    const std::string jump = "Grow at the edge to jump the red pit.";
    scene("Level3", {jump});
    scene("Level8", {"Shrink under each ceiling.", "Grow over each gap."});
    scene("ZGLevel9", {jump});
    scene("Level4", {"Rise over the wall."});
    scene("Bars", {jump});  // a free-play scene is no level of the campaign
    tovrel::SceneLoader loader(std::make_shared<tovrel::ContentLibrary>(dir.path()));
    const auto errors = checkLevelHints(loader);
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("Level8.json: a level has one hint handler; this one has 2"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("ZGLevel9 carries Level3's hint"), std::string::npos) << errors[1];

    // The shipped levels keep to both rules.
    tovrel::SceneLoader shipped(tovrel::ContentLibrary::shipped());
    EXPECT_EQ(checkLevelHints(shipped), std::vector<std::string>{});
}

}  // namespace
