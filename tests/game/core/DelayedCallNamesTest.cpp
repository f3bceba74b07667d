// Every method name that the game's code schedules as a delayed call is one its component
// describes. The names are read from the sources, so a new call is covered without a list here.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Invariants.h"
#include "game/Register.h"
#include "support/TestSupport.h"

namespace {

// (component type, method name) for each call with a literal name: invoke("x", ...),
// invokeRepeating("x", ...), and the music player's playThenSwitch(clip, "x", ...). The type is
// the class of the member function the call sits in.
std::set<std::pair<std::string, std::string>> scheduledNames() {
    const test_support::Pattern call(R"re(\b(?:invoke\(|invokeRepeating\(|playThenSwitch\(\s*\w+,)\s*"(\w+)")re");
    const test_support::Pattern definition(R"re((?:^|\n)[\w:<>&*, ]*?\b(\w+)::~?\w+\([^;{]*\)[^;{]*\{)re");
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(TOVREL_SOURCE_DIR) / "game")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string source = test_support::readFile(entry.path());
        for (const test_support::Match& c : call.allIn(source)) {
            const auto definitions = definition.allIn(source.substr(0, c.position));
            const std::string type = definitions.empty() ? "" : definitions.back().groups[1];
            found.insert({type.empty() ? entry.path().filename().string() : type, c.groups[1]});
        }
    }
    return found;
}

TEST(DelayedCallNames, EveryNameTheGameSchedulesIsDescribedByItsComponent) {
    registerAllComponents();
    const auto names = scheduledNames();
    // The reader must keep finding the calls it is meant to find.
    for (const auto& known : {std::pair<std::string, std::string>{"GameUI", "resetStateIndicator"},
                              {"GameRecorderAndPlayer", "recordGame"},
                              {"InGameMusicScript", "playNormalLevelSong2"}})
        EXPECT_EQ(names.count(known), 1u) << known.first << "." << known.second;

    tovrel::Engine engine;
    engine.resetScene("Test");
    for (const auto& [type, method] : names) {
        ASSERT_TRUE(tovrel::ComponentRegistry::global().has(type)) << type << " schedules " << method;
        // On an inactive object, so the component is never created and needs nothing of a scene.
        tovrel::Object& o = engine.createObject(type);
        o.setActive(false);
        tovrel::Component& c = o.addComponent(tovrel::ComponentRegistry::global().create(type));
        std::string broken;
        tovrel::setInvariantHandler([&](const std::string& m) { broken = m; });
        c.invoke(method, 1000);
        tovrel::setInvariantHandler([](const std::string& m) { ADD_FAILURE() << m; });
        EXPECT_EQ(broken, "") << type << "." << method;
        EXPECT_TRUE(c.isInvoking()) << type << "." << method;
        c.cancelInvoke();
    }
}

}  // namespace
