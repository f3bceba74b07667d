// The whole campaign, as a player goes through it: every numbered level from the tutorial to the
// last, each played with its stored solution and left through the summary's next-level button;
// afterwards the stored progress says every level is done, with medals where the times are at par.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "app/Scenes.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiButton.h"
#include "game/Register.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/ParTimes.h"
#include "game/persistence/RunOutcome.h"
#include "game/persistence/Saver.h"
#include "game/persistence/SharedState.h"
#include "tools/levelcheck/Campaign.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

// Plays the numbered levels one after another in a single headless engine, with the preferences in
// a temporary folder. The scene names are collected first, and the test is skipped if a scene or a
// stored timeline is absent. Each pass of the main loop then reseeds, shifts the stored events to
// the current frame, steps until RunOutcome reports an end, and clicks the button that queues the
// next scene. The scores gathered on the way are compared with the par times at the end.
constexpr float kFrame = 1.0f / 60.0f;
// Frames allowed beyond the solution's own end frame, ten seconds at kFrame, so that a level that
// never ends fails instead of looping forever.
constexpr int kSlackFrames = 600;

// Searches depth first, an object before its children, and returns null when nothing in the
// subtree has the name.
tovrel::Object* findNamed(tovrel::Object& o, const std::string& name) {
    if (o.name == name) return &o;
    for (const auto& c : o.children())
        if (tovrel::Object* f = findNamed(*c, name)) return f;
    return nullptr;
}

// Also returns a button that is inactive, so the caller has to test activeInHierarchy itself.
tovrel::Object* nextLevelButton(tovrel::Engine& e) {
    for (const auto& root : e.scene().roots())
        if (tovrel::Object* b = findNamed(*root, "NextLevelButton")) return b;
    return nullptr;
}

TEST(Campaign, PlaysFromTheTutorialToTheLastLevelThroughTheNextLevelButton) {
    tovrel::log::setStderr(false);
    levelcheck::registerEverythingOnce();
    TestTempDir dir("campaign");
    tovrel::PreferenceStore::ScopedGlobal store(dir / "prefs.sqlite");
    resetSharedState();

    tovrel::Engine engine;
    tovrel::ScriptedInput& input =
        tovrel::installHeadlessBackends(engine, {.screenWidth = levelcheck::kScreenWidth, .screenHeight = levelcheck::kScreenHeight})
            .input;
    tovrel::registerGameScenes(engine);
    auto exists = [&](const std::string& n) { return engine.canLoadScene(n); };

    // Levels of other pieces of work may not be shipped yet: then there is no campaign to play.
    std::vector<std::string> scenes;
    std::string missing;
    for (int n = 0; n < LevelCatalogue::NUMBERED_LEVELS; ++n) {
        auto scene = LevelCatalogue::sceneOfLevel(n, exists);
        if (!scene) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(n);
            continue;
        }
        if (!std::filesystem::exists(levelcheck::timelinePath(levelcheck::solutionsDir(), *scene)))
            missing += (missing.empty() ? "" : ", ") + *scene + " (no stored solution)";
        scenes.push_back(*scene);
    }
    // Past this check scenes[n] is the scene of level n. A level without a scene adds no entry,
    // which would shift all later ones.
    if (!missing.empty()) {
        // GTEST_SKIP returns from the test, so logging is switched back on before it.
        tovrel::log::setStderr(true);
        GTEST_SKIP() << "the campaign is not complete yet; missing levels: " << missing;
    }

    std::vector<float> times;
    ASSERT_TRUE(engine.loadSceneNow(scenes.front()));
    for (int n = 0; n < LevelCatalogue::NUMBERED_LEVELS; ++n) {
        const std::string& scene = scenes[static_cast<size_t>(n)];
        ASSERT_EQ(engine.activeSceneName(), scene) << "level " << n;
        std::string error;
        auto s = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), scene), error);
        ASSERT_TRUE(s) << error;
        // The stored timeline counts frames from the level's start; this engine has run the levels before.
        tovrel::Random::seed(s->seed);
        // Clears the previous level's result; if ended were still set, the frame loop below would
        // stop before its first frame.
        RunOutcome::reset();
        // If 1000 frames have already run, an event stored at frame 30 is added at 1030.
        const auto base = static_cast<double>(engine.frameCount());
        for (auto e : s->events) {
            e.at += base;
            input.addEvents({e});
        }
        for (std::uint64_t f = 0; f < s->endFrame + kSlackFrames && !RunOutcome::last().ended; ++f) engine.frame(kFrame);
        ASSERT_TRUE(RunOutcome::last().ended && RunOutcome::last().completed) << scene << " did not complete";
        times.push_back(RunOutcome::last().score);

        tovrel::Object* next = nextLevelButton(engine);
        if (n == LevelCatalogue::NUMBERED_LEVELS - 1) {
            // The last level offers no way on.
            EXPECT_TRUE(!next || !next->activeInHierarchy()) << scene;
            break;
        }
        ASSERT_TRUE(next && next->activeInHierarchy()) << scene << " shows no next-level button";
        next->getComponent<tovrel::UiButton>()->click();
        // The click only queues the load. The queued name is checked here, before loadSceneNow
        // carries it out.
        ASSERT_EQ(engine.pendingSceneLoad(), scenes[static_cast<size_t>(n + 1)]) << "after " << scene;
        const std::string nextScene = engine.pendingSceneLoad();
        ASSERT_TRUE(engine.loadSceneNow(nextScene));
    }

    EXPECT_EQ(Saver::getMaxCompletedLevel(), LevelCatalogue::NUMBERED_LEVELS - 1);
    for (int n = 0; n < LevelCatalogue::NUMBERED_LEVELS; ++n) {
        EXPECT_TRUE(Saver::levelIsCompleted(n)) << n;
        const auto par = ParTimes::forLevel(n);
        ASSERT_TRUE(par) << scenes[static_cast<size_t>(n)] << " has no par time";
        // Checked in both directions: a time equal to par must have the medal, and a slower one
        // must not.
        EXPECT_EQ(ParTimes::hasMedal(n), times[static_cast<size_t>(n)] <= *par) << scenes[static_cast<size_t>(n)];
    }
    tovrel::log::setStderr(true);
}

}  // namespace
