// The shipped Sphere, HUD, Goal and RedBox prefabs, placed by a small scene file, play as the sphere
// built in code does.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "IoTestSupport.h"
#include "RegisterEverything.h"
#include "engine/audio/NullAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/ShippedContent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiText.h"
#include "game/GameTestEnvironment.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/levels/IntroLevelScript.h"

using namespace iotest;

namespace {

// The headless screen is created with this size and the taps are given as fractions of it, so
// changing the numbers keeps each tap on its side.
constexpr int kW = 1280, kH = 720;
constexpr float kFrame = 1.0f / 60.0f;

// Plays the prefabs in an engine with headless backends. SetUp() loads no scene, so a test has to
// call start() before it touches `sphere`, `sphereObject` or `summary`, which are null until then.
class FileSphere : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderr(false);
        registerEverything();
        // The real prefab and material files are copied, so a faulty edit to one of them shows up
        // here. TempContent has already made both target folders, and the copy merges into them.
        // The shipped scenes stay behind: start() writes the only scene.
        for (const char* dir : {"prefabs", "materials"})
            std::filesystem::copy(
                paths::contentDir() / dir, content.root() / dir,
                std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        store.emplace();
        haptics = Haptics::record();
        engine = std::make_unique<Engine>();
        input = &installHeadlessBackends(*engine, {.screenWidth = kW, .screenHeight = kH}).input;
        resetSharedState();
    }
    void TearDown() override {
        // The engine goes first, while the haptics recorder and the preference store are still in
        // place for anything its objects do on the way out. The raw pointers into the engine are
        // dead from here on.
        engine.reset();
        Haptics::setBackend(nullptr);
        store.reset();
        log::setStderr(true);
    }

    // "Level3" with a floor, the sphere on it and `pieces` (JSON objects) along the floor.
    ::testing::AssertionResult start(const std::string& pieces) {
        // `pieces` is pasted straight after the last object of the array, so it must be empty or
        // begin with a comma. The overrides link HUD, Summary and Sphere to each other by path, so
        // renaming one of them here means changing those paths too.
        content.write("scenes/Level3.json", R"({"format": 1, "objects": [
            {"prefab": "FollowCamera"},
            {"prefab": "HUD", "overrides": {"GameUI.sphere": "Sphere"}},
            {"name": "Summary", "components": [{"type": "GameSummary"}]},
            {"prefab": "Sphere", "transform": {"position": [0, 1.5, 0]},
             "overrides": {"sphereControl": {"gameUI": "HUD", "gameSummary": "Summary", "touchIndicator": "HUD/TouchIndicator"}}},
            {"prefab": "Block", "name": "Floor", "transform": {"position": [20, -0.5, 0], "scale": [60, 1, 10]}})" +
                                                pieces + "]}");
        auto report = registerShippedScenes(*engine, content.library());
        if (!report.errors.empty()) return ::testing::AssertionFailure() << report.errors.front();
        if (!engine->loadSceneNow("Level3")) return ::testing::AssertionFailure() << "Level3 did not load";
        sphereObject = engine->findPath("Sphere");
        sphere = sphereObject->getComponent<sphereControl>();
        summary = engine->findPath("Summary")->getComponent<GameSummary>();
        // One frame runs before the test looks at anything, so the checks see a scene that has
        // started, not one just loaded.
        frame();
        return ::testing::AssertionSuccess();
    }
    void frame() { engine->frame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Rolls the sphere along +x until the level ends (or 10 s pass).
    void rollUntilTheEnd() {
        // The velocity goes both to the body and to the sphere's own `lastVelocity`, so the two
        // agree when the next frame runs.
        sphereObject->getComponent<Rigidbody>()->setVelocity({6, 0, 0});
        sphere->lastVelocity = {6, 0, 0};
        // 600 frames of 1/60 s make the 10 s limit. At a steady 6 units per second, a piece at x =
        // 8 is reached in about 80 frames. Running out of time is not reported here: summaryCalls
        // stays 0 and the caller's check fails.
        for (int i = 0; i < 600 && summary->summaryCalls == 0; ++i) frame();
    }

    TempContent content;
    std::optional<PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<RecordingHaptics> haptics;
    std::unique_ptr<Engine> engine;
    ScriptedInput* input = nullptr;
    Object* sphereObject = nullptr;
    sphereControl* sphere = nullptr;
    GameSummary* summary = nullptr;
};

TEST_F(FileSphere, ATapOnTheRightGrowsItAndTheHudShowsTheSize) {
    ASSERT_TRUE(start(""));
    EXPECT_EQ(sphereControl::currentLevel, 3);
    EXPECT_EQ(sphere->SLevel(), 2);
    UiText* indicator = engine->findPath("HUD/StateIndicator")->getComponent<UiText>();
    EXPECT_EQ(indicator->text, "[ M ]");
    // This is x = 960 of 1280, in the right half, and the later tap at x = 320 is in the left
    // half. Each is followed by 30 frames, half a second, before the size is read.
    input->tap(kW * 0.75f, kH * 0.5f);
    frames(30);
    EXPECT_EQ(sphere->SLevel(), 3);
    EXPECT_EQ(indicator->text, "[ L ]");
    input->tap(kW * 0.25f, kH * 0.5f);
    frames(30);
    EXPECT_EQ(sphere->SLevel(), 2);
}

TEST_F(FileSphere, RollingIntoTheGoalCompletesTheLevel) {
    ASSERT_TRUE(start(R"(, {"prefab": "Goal", "transform": {"position": [8, 1.5, 0], "scale": [1, 3, 6]}})"));
    rollUntilTheEnd();
    // The check is fatal because `lastCall` means nothing without a call. It also catches a second
    // summary made in the same frame as the first.
    ASSERT_EQ(summary->summaryCalls, 1);
    EXPECT_TRUE(summary->lastCall.completed);
    EXPECT_EQ(summary->lastCall.level, 3);
    // The ball wears the goal's material (or its own copy of it).
    EXPECT_NE(sphereObject->child(0)->getComponent<MeshRenderer>()->material().name.find("GoalMat"), std::string::npos);
    // The HUD is looked up after it was switched off, so this relies on findPath() returning
    // inactive objects too.
    EXPECT_FALSE(engine->findPath("HUD")->activeSelf());
}

TEST_F(FileSphere, TouchingARedBoxFailsTheLevelAndTurnsTheBallRed) {
    ASSERT_TRUE(start(R"(, {"prefab": "RedBox", "transform": {"position": [8, 1.5, 0], "scale": [1, 3, 6]}})"));
    rollUntilTheEnd();
    ASSERT_EQ(summary->summaryCalls, 1);
    EXPECT_FALSE(summary->lastCall.completed);
    EXPECT_EQ(sphereObject->child(0)->getComponent<MeshRenderer>()->material().color, Color(1, 0, 0, 1));
    // Searches the whole recording, since other haptics may have been played before the failure.
    EXPECT_NE(std::find(haptics->played.begin(), haptics->played.end(), HapticType::Failure), haptics->played.end());
}

}  // namespace
