// Every stored solution still completes its level, in the game's own binary as well as in
// process, so a change that breaks a level fails the build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "TempDir.h"
#include "support/TestSupport.h"
#include "app/Scenes.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/GameTestEnvironment.h"
#include "game/core/LevelCatalogue.h"
#include "tools/levelcheck/Campaign.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using levelcheck::LevelSession;
using levelcheck::StoredSolution;

// Frames a replay may run past the stored end before it counts as not completing. A slid tap may
// meet a moving piece a cycle later than the stored run did, and a slow lift's cycle is 8 s.
constexpr int kSlackFrames = 1800;
// Level time may differ this much from the stored one (seconds); the engine is deterministic, so
// any larger change means the level plays differently now.
constexpr float kTimeTolerance = 0.25f;

struct Outcome {
    bool ended = false;
    bool completed = false;
    float score = 0;
    std::uint64_t endFrame = 0;
};

Outcome play(const std::string& scene, std::uint64_t seed, std::vector<tovrel::ScriptedInput::Event> events,
             int frames) {
    Outcome o;
    LevelSession session(scene, seed);
    std::string error;
    if (!session.start(error)) {
        ADD_FAILURE() << error;
        return o;
    }
    session.addEvents(std::move(events));
    for (int f = 0; f < frames && !session.ended(); ++f) session.frame();
    o.ended = session.ended();
    o.completed = session.completed();
    o.score = session.score();
    o.endFrame = o.ended ? session.frames() : 0;
    return o;
}

StoredSolution load(const std::filesystem::path& file) {
    std::string error;
    auto s = levelcheck::readSolution(file, error);
    EXPECT_TRUE(s) << error;
    return s ? *s : StoredSolution{};
}

std::vector<std::filesystem::path> solutionFiles() { return levelcheck::listSolutions(levelcheck::solutionsDir()); }

std::string runGame(const std::string& args) {
    std::string cmd = std::string(TOVREL_BUILD_DIR) + "/app/tovrel " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

class SolutionReplay : public ::testing::TestWithParam<std::filesystem::path> {
protected:
    void SetUp() override { tovrel::log::setStderr(false); }
    void TearDown() override { tovrel::log::setStderr(true); }
};

TEST_P(SolutionReplay, CompletesTheLevelInAboutTheStoredTime) {
    StoredSolution s = load(GetParam());
    ASSERT_FALSE(s.events.empty()) << GetParam();
    Outcome o = play(s.scene, s.seed, s.events, static_cast<int>(s.endFrame) + kSlackFrames);
    EXPECT_TRUE(o.completed) << s.scene << (o.ended ? " failed" : " did not end");
    EXPECT_NEAR(o.score, s.completionTime, kTimeTolerance) << s.scene;
}

// Without a single tap the level must not complete: it asks something of the player, and the
// stored taps are what makes the difference.
TEST_P(SolutionReplay, DoesNotCompleteWithoutTaps) {
    StoredSolution s = load(GetParam());
    Outcome o = play(s.scene, s.seed, {}, static_cast<int>(s.endFrame) + kSlackFrames);
    EXPECT_FALSE(o.completed) << s.scene;
}

// The stored windows are what the floors and the table rest on: a tap moved to either end of its
// window, every other tap where it is, still completes the level.
TEST_P(SolutionReplay, EachTapStillCompletesAtBothEndsOfItsWindow) {
    StoredSolution s = load(GetParam());
    ASSERT_EQ(s.windows.size(), s.events.size())
        << s.scene << ": windows not measured; run tovrel_levelcheck --measure";
    for (size_t i = 0; i < s.events.size(); ++i)
        for (int frame : {s.windows[i].earliest, s.windows[i].latest}) {
            auto events = s.events;
            events[i].at = frame;
            Outcome o = play(s.scene, s.seed, events, static_cast<int>(s.endFrame) + kSlackFrames);
            EXPECT_TRUE(o.completed) << s.scene << ": tap " << i + 1 << " at frame " << frame;
        }
}

// A person needs room for every tap: the narrowest window of a numbered level is at least its
// floor, which tightens in steps through the campaign.
TEST_P(SolutionReplay, LeavesAPersonRoomForEveryTap) {
    StoredSolution s = load(GetParam());
    const auto id = LevelCatalogue::parseSceneName(s.scene);
    if (!id.level) GTEST_SKIP() << s.scene << " is no numbered level";
    ASSERT_EQ(s.windows.size(), s.events.size()) << s.scene;
    const float floor = levelcheck::windowFloor(*id.level);
    const long floorFrames = std::lround(floor / levelcheck::kFrameSeconds);
    for (size_t i = 0; i < s.windows.size(); ++i)
        EXPECT_GE(s.windows[i].frames(), floorFrames)
            << s.scene << ": tap " << i + 1 << " leaves " << s.windows[i].seconds() << " s, the floor is " << floor << " s";
}

TEST_P(SolutionReplay, TheGameReportsCompletedWhenReplayingTheFile) {
    StoredSolution s = load(GetParam());
    TestTempDir data("replay-" + s.scene);
    std::string out = runGame("--headless --scene " + s.scene + " --input " + GetParam().string() + " --seed " +
                              std::to_string(s.seed) + " --frames " + std::to_string(s.endFrame + kSlackFrames) +
                              " --data-dir " + data.path().string());
    nlohmann::json line = test_support::parseJsonOrDiscarded(out);
    ASSERT_FALSE(line.is_discarded()) << "not one JSON line: " << out;
    EXPECT_EQ(line["scene"], s.scene);
    EXPECT_EQ(line["completed"], true) << out;
    EXPECT_NEAR(line["score"].get<float>(), s.completionTime, kTimeTolerance) << out;
}

// One world per seed: the game replays the stored timeline to exactly its stored end frame, and for
// seeds 1 to 5 the game (which also starts the level's music) and the checker end in the same frame.
TEST_P(SolutionReplay, TheGameAndTheCheckerEndInTheSameFrameForEachSeed) {
    StoredSolution s = load(GetParam());
    const int limit = static_cast<int>(s.endFrame) + kSlackFrames;
    std::vector<std::uint64_t> seeds{s.seed, 1, 2, 3, 4, 5};
    for (std::uint64_t seed : seeds) {
        const Outcome checker = play(s.scene, seed, s.events, limit);
        TestTempDir data("frames-" + s.scene + "-" + std::to_string(seed));
        const std::string out = runGame("--headless --scene " + s.scene + " --input " + GetParam().string() +
                                        " --seed " + std::to_string(seed) + " --frames " + std::to_string(limit) +
                                        " --data-dir " + data.path().string());
        nlohmann::json line = test_support::parseJsonOrDiscarded(out);
        ASSERT_FALSE(line.is_discarded()) << "not one JSON line: " << out;
        EXPECT_EQ(line["endFrame"].get<std::uint64_t>(), checker.endFrame) << s.scene << " seed " << seed;
        if (seed == s.seed) {
            EXPECT_EQ(checker.endFrame, s.endFrame) << s.scene << ": the stored end frame";
        }
    }
}

// A numbered level is one level in every world: the draws a seed makes (where the shower's balls
// fall, how big they are) may change how it looks, never whether the stored taps finish it.
TEST_P(SolutionReplay, CompletesInEveryWorld) {
    StoredSolution s = load(GetParam());
    if (!LevelCatalogue::parseSceneName(s.scene).level) GTEST_SKIP() << s.scene << " is no numbered level";
    const int limit = static_cast<int>(s.endFrame) + kSlackFrames;
    for (std::uint64_t seed : {2, 3, 4, 7, 11}) {
        const Outcome o = play(s.scene, seed, s.events, limit);
        EXPECT_TRUE(o.completed) << s.scene << " seed " << seed << (o.ended ? " failed" : " did not end");
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, SolutionReplay, ::testing::ValuesIn(solutionFiles()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A numbered level shipped without a stored solution is a level nobody has shown to be
// finishable: run tovrel_levelcheck on it.
TEST(StoredSolutions, EveryNumberedLevelHasOne) {
    tovrel::log::setStderr(false);
    levelcheck::registerEverythingOnce();
    tovrel::Engine engine;
    tovrel::registerGameScenes(engine);
    tovrel::log::setStderr(true);
    const test_support::Pattern numbered("(ZG)?Level([1-9][0-9]*)");
    int levels = 0;
    for (const auto& name : engine.scenes().names()) {
        if (!numbered.matchesWhole(name)) continue;
        ++levels;
        EXPECT_TRUE(std::filesystem::exists(levelcheck::timelinePath(levelcheck::solutionsDir(), name)))
            << name << " has no stored solution";
    }
    EXPECT_GE(levels, 4);
    for (const auto& file : solutionFiles())
        EXPECT_TRUE(engine.canLoadScene(file.stem().string())) << file << " names no shipped scene";
}

TEST(StoredSolutions, WriteAndReadBackTheSameTimeline) {
    TestTempDir folder("solution");
    const std::filesystem::path dir = folder / "solutions";
    levelcheck::Solution s;
    s.scene = "Level7";
    s.seed = 42;
    s.taps = {{13, levelcheck::Tap::Grow}, {61, levelcheck::Tap::Shrink}};
    s.completionTime = 12.5f;
    s.endFrame = 760;
    s.windows = {{1, 40}, {55, 70}};
    std::string error;
    ASSERT_TRUE(levelcheck::writeSolution(dir, s, error)) << error;
    auto back = levelcheck::readSolution(levelcheck::timelinePath(dir, "Level7"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, 42u);
    EXPECT_FLOAT_EQ(back->completionTime, 12.5f);
    EXPECT_EQ(back->endFrame, 760u);
    ASSERT_EQ(back->events.size(), 2u);
    EXPECT_EQ(back->events[0].at, 13);
    ASSERT_EQ(back->windows.size(), 2u);
    EXPECT_EQ(back->windows[1].earliest, 55);
    EXPECT_EQ(back->windows[1].latest, 70);
    EXPECT_NEAR(levelcheck::narrowestWindow(back->windows), 16 / 60.0f, 1e-6);
    // Par: 12.5 s rounds up to 13, plus a margin of at least two seconds.
    EXPECT_FLOAT_EQ(back->parTime, 15.0f);
    EXPECT_FLOAT_EQ(levelcheck::parTimeFor(40.0f), 44.0f);
    EXPECT_FLOAT_EQ(levelcheck::parTimeFor(10.0f), 12.0f);
    // Grow taps land on the right half of the screen, shrink taps on the left.
    EXPECT_GE(back->events[0].pos.x, levelcheck::kScreenWidth / 2);
    EXPECT_LT(back->events[1].pos.x, levelcheck::kScreenWidth / 2);
    for (const auto& e : back->events) EXPECT_LT(e.pos.y, levelcheck::kScreenHeight - levelcheck::kScreenHeight / 5);

    // A window that does not hold its own tap is a fault of the file, not a window.
    {
        auto outcomeFile = levelcheck::outcomePath(dir, "Level7");
        nlohmann::json o = test_support::parseJsonFile(outcomeFile);
        o["windows"][0]["earliest"] = 20;
        std::ofstream(outcomeFile) << test_support::dumpJson(o);
        EXPECT_FALSE(levelcheck::readSolution(levelcheck::timelinePath(dir, "Level7"), error));
        EXPECT_NE(error.find("/windows"), std::string::npos) << error;
    }

    // A timeline whose outcome file is missing or names another scene is refused, not half-read.
    std::filesystem::remove(levelcheck::outcomePath(dir, "Level7"));
    EXPECT_FALSE(levelcheck::readSolution(levelcheck::timelinePath(dir, "Level7"), error));
    EXPECT_NE(error.find("outcomes"), std::string::npos) << error;
    s.scene = "Level8";
    ASSERT_TRUE(levelcheck::writeSolution(dir, s, error)) << error;
    std::filesystem::copy_file(levelcheck::outcomePath(dir, "Level8"), levelcheck::outcomePath(dir, "Level7"));
    EXPECT_FALSE(levelcheck::readSolution(levelcheck::timelinePath(dir, "Level7"), error));
    EXPECT_NE(error.find("/scene"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
