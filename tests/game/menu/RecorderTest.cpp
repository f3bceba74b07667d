#include "game/persistence/GameRecorderAndPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameUI.h"
#include "game/persistence/Saver.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // seconds

// Writes a recording straight into the store, so runs of any length (and broken ones) can be
// played back.
void storeRecording(std::int32_t level, const Recording& frames) {
    auto& prefs = tovrel::PreferenceStore::global();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        prefs.setFloat(Saver::recordingKey(level, "timestamp", i), frames[i].timeStamp);
        prefs.setFloat(Saver::recordingKey(level, "x", i), frames[i].x);
        prefs.setFloat(Saver::recordingKey(level, "y", i), frames[i].y);
    }
    prefs.flush();
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovrel::log::setStderr(false);
        resetSharedState();
        sphereControl::currentLevel = 4;
    }
    void TearDown() override { tovrel::log::setStderr(true); }

    // A level scene with the sphere, the ghost marker and the recorder; the HUD's clock is
    // driven by frame() below, as the HUD does it.
    GameRecorderAndPlayer& startLevel(const std::string& name = "Level5") {
        engine.resetScene(name);
        sphere = &engine.createObject("Sphere");
        ghost = &engine.createObject("Ghost");
        ghost->transform().setPosition({5, 5, 5});
        auto& recorder = engine.createObject("Recorder").addComponent<GameRecorderAndPlayer>();
        recorder.sphere.reset(sphere);
        recorder.positionIndicator.reset(ghost);
        return recorder;
    }
    void frame(float dt = kFrame) {
        GameUI::time += dt * engine.time().timeScale;
        engine.frame(dt);
    }
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) frame();
    }
    // Frames until the chronometer reads `time`, then one at exactly that time.
    void runUntil(float time) {
        while (GameUI::time + kFrame < time) frame();
        const float rest = std::max(time - GameUI::time, 0.0f);
        GameUI::time = time;
        engine.frame(rest);
    }
    tovrel::Vec3 ghostAt() const { return ghost->transform().position(); }

    tovrel::PreferenceStore::ScopedGlobal store;
    tovrel::Engine engine;
    tovrel::Object* sphere = nullptr;
    tovrel::Object* ghost = nullptr;
};

TEST_F(RecorderTest, SamplesTenTimesPerSecondOfGameTime) {
    startLevel();
    for (int i = 0; i < 60; ++i) {
        sphere->transform().setPosition({i * 0.1f, 2.0f - i * 0.01f, 3.0f});
        frame();
    }
    ASSERT_TRUE(GameRecorderAndPlayer::currentRecording);
    const Recording after1s = *GameRecorderAndPlayer::currentRecording;
    EXPECT_GE(after1s.size(), 10u);
    EXPECT_LE(after1s.size(), 11u);
    // The first sample is taken in the first frame, with the clock and place of that moment.
    EXPECT_NEAR(after1s.front().timeStamp, kFrame, 1e-5f);
    EXPECT_FLOAT_EQ(after1s.front().x, 0.0f);
    EXPECT_FLOAT_EQ(after1s.front().y, 2.0f);
    for (std::size_t i = 1; i < after1s.size(); ++i)
        EXPECT_NEAR(after1s[i].timeStamp - after1s[i - 1].timeStamp, 0.1f, kFrame + 1e-4f) << i;

    // Paused: nothing is added.
    engine.time().timeScale = 0;
    run(2);
    EXPECT_EQ(GameRecorderAndPlayer::currentRecording->size(), after1s.size());
    // Slowed down at the level's end: 4 s of real time are 0.2 s of game time.
    engine.time().timeScale = 0.05f;
    run(4);
    const std::size_t added = GameRecorderAndPlayer::currentRecording->size() - after1s.size();
    EXPECT_GE(added, 1u);
    EXPECT_LE(added, 3u);
}

TEST_F(RecorderTest, EveryStartBeginsANewRecording) {
    startLevel();
    run(0.5f);
    ASSERT_GT(GameRecorderAndPlayer::currentRecording->size(), 3u);
    GameUI::time = 0;
    startLevel();
    EXPECT_GT(GameRecorderAndPlayer::currentRecording->size(), 3u);  // kept until the next start
    frame();
    EXPECT_EQ(GameRecorderAndPlayer::currentRecording->size(), 1u);
}

TEST_F(RecorderTest, GhostFollowsTheStoredRunBetweenSamples) {
    struct Case {
        float time;
        float x, y;
    };
    struct Run {
        const char* what;
        Recording stored;
        std::vector<Case> path;  // chronometer times in order: playback never goes back
    };
    const std::vector<Run> runs = {
        {"two samples", {{0.0f, 0, 0}, {0.1f, 1, 2}}, {{0.0f, 0, 0}, {0.05f, 0.5f, 1}, {0.1f, 1, 2}, {0.15f, 0, 0}}},
        {"starts late", {{0.5f, 4, -1}, {1.0f, 6, 1}, {2.0f, 6, 3}},
         {{0.2f, 4, -1}, {0.75f, 5, 0}, {1.5f, 6, 2}, {2.0f, 6, 3}, {2.5f, 0, 0}}},
        {"one sample", {{0.0f, 3, 3}}, {{0.0f, 0, 0}, {0.5f, 0, 0}}},
        // Samples after a level's end share the final time stamp.
        // A zero span between two samples must not put the ghost at NaN.
        {"equal first stamps", {{0.0f, 0, 0}, {0.0f, 1, 1}, {1.0f, 3, 3}}, {{0.0f, 1, 1}, {0.5f, 2, 2}}},
        {"equal stamps", {{0.0f, 0, 0}, {1.0f, 2, 2}, {1.0f, 3, 3}, {1.0f, 3, 3}}, {{0.5f, 1, 1}, {1.0f, 2, 2}}},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        tovrel::PreferenceStore::ScopedGlobal fresh;
        storeRecording(4, r.stored);
        GameUI::time = 0;
        startLevel();
        for (const Case& c : r.path) {
            runUntil(c.time);
            const tovrel::Vec3 at = ghostAt();
            EXPECT_NEAR(at.x, c.x, 1e-3f) << "at " << c.time;
            EXPECT_NEAR(at.y, c.y, 1e-3f) << "at " << c.time;
            EXPECT_FLOAT_EQ(at.z, 0.0f);
        }
    }
}

TEST_F(RecorderTest, PlaysTheBestRunOfTheRunningLevel) {
    storeRecording(1, {{0.0f, 10, 10}, {100.0f, 10, 10}});
    storeRecording(4, {{0.0f, 4, 4}, {100.0f, 4, 4}});
    storeRecording(-3, {{0.0f, -3, -3}, {100.0f, -3, -3}});
    auto& recorder = startLevel();
    frame();
    EXPECT_EQ(recorder.playbackLevel(), 4);
    EXPECT_FLOAT_EQ(ghostAt().x, 4.0f);
    // A free-play script names its level in its own set-up, possibly after the recorder's.
    sphereControl::currentLevel = -3;
    frame();
    EXPECT_EQ(recorder.playbackLevel(), -3);
    EXPECT_FLOAT_EQ(ghostAt().x, -3.0f);
    ASSERT_TRUE(GameRecorderAndPlayer::highScoreRecordedGame);
    EXPECT_EQ(GameRecorderAndPlayer::highScoreRecordedGame->size(), 2u);
}

TEST_F(RecorderTest, WithoutStoredRunTheGhostRestsAtTheOrigin) {
    tovrel::log::startCapture();
    auto& recorder = startLevel();
    frame();
    const auto lines = tovrel::log::stopCapture();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info: trying to play stuff!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info: problem with read game"), lines.end());
    EXPECT_FALSE(GameRecorderAndPlayer::highScoreRecordedGame);
    EXPECT_FALSE(recorder.playerPointer());
    EXPECT_EQ(ghostAt(), tovrel::Vec3(0.0f));
    EXPECT_FALSE(ghost->activeSelf());
    ghost->transform().setPosition({1, 1, 1});
    frame();
    EXPECT_EQ(ghostAt(), tovrel::Vec3(0.0f));
}

TEST_F(RecorderTest, TheGhostShowsOnlyWhileItsRunPlays) {
    storeRecording(4, {{0.0f, 0, 0}, {0.5f, 1, 1}});
    GameUI::time = 0;
    startLevel();
    runUntil(0.25f);
    EXPECT_TRUE(ghost->activeSelf());
    runUntil(0.75f);
    EXPECT_FALSE(ghost->activeSelf());
    EXPECT_EQ(ghostAt(), tovrel::Vec3(0.0f));
}

TEST_F(RecorderTest, WaveLevelNeverMovesTheGhost) {
    sphereControl::currentLevel = -1;
    storeRecording(-1, {{0.0f, 1, 1}, {10.0f, 2, 2}});
    startLevel("Wave");
    run(1);
    EXPECT_EQ(ghostAt(), tovrel::Vec3(5, 5, 5));
    // It still records the run.
    EXPECT_GE(GameRecorderAndPlayer::currentRecording->size(), 10u);
}

TEST_F(RecorderTest, StoresTheRunOnlyWhenItSetsANewBest) {
    const Recording older = {{0, 99, 99}, {1, 99, 99}, {2, 99, 99}, {3, 99, 99}, {4, 99, 99}, {5, 99, 99}};
    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        float score;
        std::optional<float> best;  // stored before the run
        bool stored;
    };
    for (const Case& c : {
             Case{"first completion", 4, true, 83.5f, std::nullopt, true},
             Case{"slower completion", 4, true, 90.0f, 83.5f, false},
             Case{"equal time", 4, true, 83.5f, 83.5f, false},
             Case{"faster completion", 4, true, 80.0f, 83.5f, true},
             Case{"failed, no best yet", 4, false, 12.0f, std::nullopt, false},
             Case{"failed, faster than best", 4, false, 12.0f, 83.5f, false},
             Case{"free play higher", -2, false, 120.0f, 100.0f, true},
             Case{"free play lower", -2, false, 90.0f, 100.0f, false},
             Case{"free play first run at 0", -2, false, 0.0f, std::nullopt, true},
         }) {
        SCOPED_TRACE(c.what);
        tovrel::PreferenceStore::ScopedGlobal fresh;
        if (c.best) tovrel::PreferenceStore::global().setFloat(Saver::bestTimeKey(c.level), *c.best);
        Saver::saveHighScoreRecording(older, c.level);
        sphereControl::currentLevel = c.level;
        GameUI::time = 0;
        startLevel();
        for (int i = 0; i < 40; ++i) {
            sphere->transform().setPosition({i * 0.25f, 1.0f, 0.0f});
            frame();
        }
        const LevelStats stats{c.level, c.completed, c.score};
        EXPECT_EQ(GameRecorderAndPlayer::runSetsNewBest(stats), c.stored);
        Saver::saveRunResult(stats, GameRecorderAndPlayer::runRecording());
        const auto kept = Saver::readHighScoreRecording(c.level);
        ASSERT_TRUE(kept);
        if (c.stored) {
            ASSERT_EQ(kept->size(), GameRecorderAndPlayer::currentRecording->size());
            EXPECT_FLOAT_EQ(kept->back().x, GameRecorderAndPlayer::currentRecording->back().x);
        } else {
            ASSERT_EQ(kept->size(), older.size());
            EXPECT_FLOAT_EQ(kept->back().x, 99.0f);
        }
        // The result itself went through the usual rules: a new best is now the stored one.
        if (c.stored) {
            EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(c.level), c.score);
        }
        // Showing the same result again stores nothing new.
        EXPECT_FALSE(GameRecorderAndPlayer::runSetsNewBest(stats));
    }
}

TEST_F(RecorderTest, ARunFromAnotherSceneIsNeverStored) {
    startLevel();
    run(1);
    ASSERT_GE(GameRecorderAndPlayer::currentRecording->size(), 4u);
    // The next level has no recorder: the previous run must not become its best run.
    engine.resetScene("Level6");
    const LevelStats stats{5, true, 30.0f};
    EXPECT_FALSE(GameRecorderAndPlayer::runSetsNewBest(stats));
    Saver::saveRunResult(stats, GameRecorderAndPlayer::runRecording());
    EXPECT_FALSE(Saver::readHighScoreRecording(5));
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(5), 30.0f);
}

TEST_F(RecorderTest, ShortRunsAreNotStored) {
    startLevel();
    frame();
    frame();
    ASSERT_LT(GameRecorderAndPlayer::currentRecording->size(), 4u);
    Saver::saveRunResult({4, true, 1.0f}, GameRecorderAndPlayer::runRecording());
    EXPECT_FALSE(Saver::readHighScoreRecording(4));
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(4), 1.0f);
}

}  // namespace

// An endless run: the recording stops growing at its cap, and both the samples and the ghost
// stay in the level's own coordinates when the world moves back.
TEST_F(RecorderTest, EndlessRunsRecordABoundedPathInTheLevelsOwnCoordinates) {
    sphereControl::currentLevel = -2;
    storeRecording(-2, {{0, 100, 1}, {1000, 100, 1}});
    startLevel("Bars");
    sphere->transform().setPosition({1030, 2, 0});
    run(1);
    engine.shiftWorld({-1024, 0, 0});
    sphere->transform().setPosition({6, 2, 0});
    run(1);
    const Recording& r = *GameRecorderAndPlayer::currentRecording;
    ASSERT_GT(r.size(), 15u);
    EXPECT_FLOAT_EQ(r.front().x, 1030.0f);
    EXPECT_FLOAT_EQ(r.back().x, 1030.0f);
    EXPECT_FLOAT_EQ(ghostAt().x, 100.0f - 1024.0f);
    run(static_cast<float>(GameRecorderAndPlayer::MAX_RECORDED_FRAMES) * GameRecorderAndPlayer::RECORD_INTERVAL);
    EXPECT_EQ(GameRecorderAndPlayer::currentRecording->size(), GameRecorderAndPlayer::MAX_RECORDED_FRAMES);
}
