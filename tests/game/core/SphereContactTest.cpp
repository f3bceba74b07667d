/*
 * Drives the sphere's end of a run and its knocks, and reads the effects from the scene: summary
 * calls, haptics, voices, shakes, dust, ball material and time scale. The SphereContact tests
 * switch physics off and mostly call the sphere directly with a contact, a trigger or an end; the
 * fall limit is met by moving the sphere and running a frame. The SphereCrash tests set the body's
 * velocity and let the next frame compare it with the previous one. Table rows build a new scene
 * each, because an end is final for its run. Level, time and the input flag are statics, set after
 * start().
 */
#include <gtest/gtest.h>

#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Color;
using tovrel::HapticType;
using tovrel::Vec3;

namespace {

// Fills in only the other object and its collider; the remaining contact fields keep their
// defaults, so this serves tests of what was touched, not of where or how hard. The contact points
// at the object without owning it.
tovrel::Contact contactWith(tovrel::Object& other) {
    tovrel::Contact c;
    c.other = &other;
    c.otherCollider = other.getComponent<tovrel::Collider>();
    return c;
}

TEST(SphereContact, RedGoalAndEverythingElse) {
    struct Case {
        const char* what;
        const char* tag;
        const char* material;  // "" no renderer
        bool ends, completed;
        const char* ballMaterial;  // "" pure red main colour; nullptr unchanged
        std::vector<HapticType> haptics;
    };
    // The tag is matched with its case. Material names are searched for a part, also with case:
    // "spikes_redMat_2" ends the run, "RedMat" does not. A red tag paints the ball's own material
    // red, while a red or goal material found by name replaces the ball's material.
    const Case cases[] = {
        {"red by tag, plain material", "RedTag", "WallMat", true, false, "", {HapticType::Failure}},
        {"red by tag, no renderer", "RedTag", "", true, false, "", {HapticType::Failure}},
        {"red material lends itself",
         "Untagged",
         "spikes_redMat_2",
         true,
         false,
         "spikes_redMat_2",
         {HapticType::Failure}},
        {"goal", "Untagged", "GoalMat (Instance)", true, true, "GoalMat (Instance)", {HapticType::Success}},
        {"case matters", "Untagged", "RedMat", false, false, nullptr, {}},
        {"plain wall", "Untagged", "WallMat", false, false, nullptr, {}},
        {"no renderer", "Untagged", "", false, false, nullptr, {}},
        {"tag case matters", "redtag", "", false, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        SphereScene scene({.physics = false});
        scene.start();
        // No frame runs between this line and the contact, so the score handed over has to be
        // exactly 12.5.
        GameUI::time = 12.5f;
        scene.haptics->clear();
        tovrel::Object& other = scene.addBox("Other", {50, 0, 0}, {1, 1, 1}, c.tag, c.material);
        scene.sphere->onContact(contactWith(other));
        EXPECT_EQ(scene.summary->summaryCalls, c.ends ? 1 : 0) << c.what;
        EXPECT_EQ(scene.haptics->played, c.haptics) << c.what;
        if (c.ends) {
            EXPECT_EQ(scene.summary->lastCall.completed, c.completed) << c.what;
            EXPECT_EQ(scene.summary->lastCall.level, 3) << c.what;
            EXPECT_FLOAT_EQ(scene.summary->lastCall.score, 12.5f) << c.what;
            EXPECT_TRUE(scene.summary->lastCall.scoreIsTime) << c.what;
            EXPECT_FLOAT_EQ(scene.engine->time().timeScale, 0.05f) << c.what;
            EXPECT_FALSE(scene.hudObject->activeSelf()) << c.what;
        } else {
            EXPECT_FLOAT_EQ(scene.engine->time().timeScale, 1) << c.what;
            EXPECT_TRUE(scene.hudObject->activeSelf()) << c.what;
        }
        // nullptr has to be ruled out first: the next branch builds a std::string from the
        // pointer, which is undefined for null.
        if (c.ballMaterial == nullptr) {
            EXPECT_EQ(scene.shownBall().name, "SphereMat (Instance)") << c.what;
            EXPECT_NE(scene.shownBall().color, Color::red()) << c.what;
        } else if (std::string(c.ballMaterial).empty()) {
            EXPECT_EQ(scene.shownBall().name, "SphereMat (Instance)") << c.what;
            EXPECT_EQ(scene.shownBall().color, Color::red()) << c.what;
        } else {
            EXPECT_EQ(scene.shownBall().name, c.ballMaterial) << c.what;
        }
    }
}

// The first touch ends the run and switches input off, and the goal and the red trigger that
// follow are then dropped. The haptics are not cleared beforehand, so the single Failure also
// shows that start-up played none.
TEST(SphereContact, TheFirstEndDecidesAndInputOffIgnoresTheRest) {
    SphereScene scene({.physics = false});
    scene.start();
    tovrel::Object& red = scene.addBox("Red", {50, 0, 0}, {1, 1, 1}, "RedTag");
    tovrel::Object& goal = scene.addBox("Goal", {60, 0, 0}, {1, 1, 1}, "Untagged", "GoalMat");
    scene.sphere->onContact(contactWith(red));
    scene.sphere->onContact(contactWith(goal));
    scene.sphere->onTriggerEnter(*red.getComponent<tovrel::Collider>());
    EXPECT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_FALSE(scene.summary->lastCall.completed);
    EXPECT_EQ(scene.shownBall().color, Color::red());
    EXPECT_EQ(scene.haptics->played, std::vector{HapticType::Failure});

    // After the end the slow motion stays, and no later test ends it again.
    scene.sphereObject->transform().setPosition({0, -500, 0});
    // At a height of -500 the sphere is far below the -150 at which a level 3 run fails, so these
    // frames would report a second end if the fall test still ran.
    scene.frames(5);
    EXPECT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_FLOAT_EQ(scene.engine->time().timeScale, 0.05f);
}

// Unlike a contact, a trigger does not look at the material: "redMat" and "GoalMat" without the
// tag do nothing, and a tagged trigger with "GoalMat" still paints the ball red instead of lending
// its material. With input off even the red tag is ignored.
TEST(SphereContact, TriggersAreRedByTagOnly) {
    struct Case {
        const char* tag;
        const char* material;
        bool inputOff;
        bool ends;
    };
    for (const Case& c : {Case{"RedTag", "", false, true}, Case{"RedTag", "GoalMat", false, true},
                          Case{"Untagged", "redMat", false, false}, Case{"Untagged", "GoalMat", false, false},
                          Case{"RedTag", "", true, false}}) {
        SphereScene scene({.physics = false});
        scene.start();
        tovrel::Object& trigger = scene.addBox("Trigger", {50, 0, 0}, {1, 1, 1}, c.tag, c.material);
        trigger.getComponent<tovrel::Collider>()->isTrigger = true;
        sphereControl::ignoreInput = c.inputOff;
        scene.sphere->onTriggerEnter(*trigger.getComponent<tovrel::Collider>());
        EXPECT_EQ(scene.summary->summaryCalls, c.ends ? 1 : 0) << c.tag << " " << c.material << " " << c.inputOff;
        if (c.ends) {
            EXPECT_EQ(scene.shownBall().color, Color::red());
        }
    }
}

// Level 0 counts as numbered and fails below -150 like level 3; negative levels have no limit,
// even at -1000. The limit is tested in the frame, so the sphere is only moved here and no end is
// called by hand.
TEST(SphereContact, FallLimitOnlyInNumberedLevels) {
    struct Case {
        int level;
        float height;
        bool ends;
    };
    for (const Case& c : {Case{3, -150.5f, true}, Case{3, -149.5f, false}, Case{0, -151, true}, Case{-2, -151, false},
                          Case{-5, -1000, false}}) {
        SphereScene scene({.physics = false});
        scene.start();
        IntroLevelScript::shrinkPromptDismissed = true;
        sphereControl::currentLevel = c.level;
        scene.sphereObject->transform().setPosition({0, c.height, 0});
        scene.frame();
        EXPECT_EQ(scene.summary->summaryCalls, c.ends ? 1 : 0) << c.level << " at " << c.height;
        if (c.ends) {
            EXPECT_EQ(scene.summary->lastCall.level, c.level);
            EXPECT_FALSE(scene.summary->lastCall.completed);
            EXPECT_EQ(scene.shownBall().color, Color::red());
        }
    }
}

TEST(SphereContact, EndWithDistanceScoresTheDistance) {
    SphereScene scene({.physics = false});
    scene.start();
    sphereControl::currentLevel = -2;
    // Differs from the distance on purpose: a score of 40 below would mean that the time had been
    // handed over instead.
    GameUI::time = 40;
    scene.sphere->endLevelWithDistance(false, 123.5f);
    EXPECT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_EQ(scene.summary->lastCall.level, -2);
    EXPECT_FLOAT_EQ(scene.summary->lastCall.score, 123.5f);
    EXPECT_FALSE(scene.summary->lastCall.scoreIsTime);
    EXPECT_FLOAT_EQ(scene.engine->time().timeScale, 0.05f);

    // The time is handed over whatever the level kind.
    SphereScene wave({.sceneName = "Wave", .physics = false});
    wave.start();
    // Level and time are statics that both scenes share, so they are set again once the second
    // scene has started.
    sphereControl::currentLevel = -1;
    GameUI::time = 40;
    wave.sphere->endLevel(true);
    EXPECT_FLOAT_EQ(wave.summary->lastCall.score, 40);
    EXPECT_TRUE(wave.summary->lastCall.scoreIsTime);
}

TEST(SphereContact, EndWithoutASummarySwitchesInputOffItself) {
    SphereScene scene({.physics = false});
    scene.start();
    scene.sphere->gameSummary = nullptr;
    // Captures whatever is logged while ending without a summary; the text itself is not checked.
    tovrel::log::startCapture();
    scene.sphere->endLevel(false);
    tovrel::log::stopCapture();
    EXPECT_TRUE(sphereControl::ignoreInput);
}

// Velocity changes between two frames, set on a body that nothing else moves.
TEST(SphereCrash, HitAndHardCrashThresholds) {
    enum class Felt { Nothing, Hit, Crash };
    struct Case {
        Vec3 from, to;
        Felt felt;
    };
    // The change of velocity counts, not the speed: 10 to -4 slows the ball but is a change of 14,
    // a crash. From 2 up to just under 14 is a hit. The axes are judged singly, since (1.5, 1.5)
    // to rest is 2.12 long and yet nothing, and z is left out, as the 500 shows.
    const Case cases[] = {
        {{0, 0, 0}, {1.99f, 0, 0}, Felt::Nothing},   {{0, 0, 0}, {2, 0, 0}, Felt::Hit},
        {{0, 0, 0}, {0, -2, 0}, Felt::Hit},          {{0, 0, 0}, {13.99f, 0, 0}, Felt::Hit},
        {{0, 0, 0}, {14, 0, 0}, Felt::Crash},        {{3, 0, 0}, {3, 17, 0}, Felt::Crash},
        {{10, 0, 0}, {-4, 0, 0}, Felt::Crash},       {{0, 0, 0}, {0, 0, 500}, Felt::Nothing},
        {{1.5f, 1.5f, 0}, {0, 0, 0}, Felt::Nothing},
    };
    for (const Case& c : cases) {
        SphereScene scene({.sphereGravity = false});
        scene.start();
        // Drag would shave the velocity before it is compared, and the rows at exactly 2 and 14
        // would slip under their thresholds.
        scene.body().drag = 0;
        scene.body().setVelocity(c.from);
        // Makes the starting velocity the one already seen, so the frame measures only the step
        // from c.from to c.to and not the step up to c.from.
        scene.sphere->lastVelocity = c.from;
        scene.haptics->clear();
        scene.body().setVelocity(c.to);
        scene.frame();
        const bool crash = c.felt == Felt::Crash, hit = c.felt == Felt::Hit;
        std::vector<HapticType> expected;
        if (crash) expected = {HapticType::MediumImpact};
        if (hit) expected = {HapticType::LightImpact};
        EXPECT_EQ(scene.haptics->played, expected) << c.to.x << "," << c.to.y << "," << c.to.z;
        EXPECT_EQ(scene.playing(scene.crashSound), crash ? 1 : 0);
        EXPECT_EQ(scene.playing(scene.hitSound), hit ? 1 : 0);
        EXPECT_EQ(scene.shake->activeShakes(), crash ? 1 : 0);
        if (crash) {
            // Only the row that ends at y = 17 changes by 17; the other crash rows change by
            // exactly 14.
            EXPECT_FLOAT_EQ(scene.sphere->getLastCrashIntensity(), c.to.y == 17 ? 17 : 14);
        }
        EXPECT_EQ(scene.sphere->lastVelocity, scene.body().velocity());
    }
}

// A growth's jump and its landing are one knock: a second hard crash within 0.2 s of game time is
// neither heard, nor shaken, nor felt; one after that is. The frame rate does not change it.
TEST(SphereCrash, ASecondHardCrashWithinPointTwoSecondsIsNotFeltAgain) {
    for (const float fps : {60.0f, 120.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        SphereScene scene({.sphereGravity = false});
        scene.start();
        scene.body().drag = 0;
        // Returns whether this one frame played a single MediumImpact and nothing else. Older
        // haptics and voices are dropped first, so an earlier knock cannot be counted again.
        auto crash = [&](Vec3 to) {
            scene.haptics->clear();
            scene.stopVoices();
            scene.body().setVelocity(to);
            scene.frame(1.0f / fps);
            return scene.haptics->played == std::vector{HapticType::MediumImpact};
        };
        EXPECT_TRUE(crash({17.8f, 0, 0})) << "the jump";
        EXPECT_FALSE(crash({0, 0, 0})) << "its landing, a frame later";
        EXPECT_EQ(scene.playing(scene.crashSound), 0);
        // Stops just short of the window. At 60 fps this is 12 - 3 = 9 frames: with the landing
        // and the next crash that makes 11 frames after the jump, or 0.183 s. At 144 fps it is 28
        // - 3 = 25, so 27 frames or 0.1875 s.
        const int quiet = static_cast<int>(0.2f * fps) - 3;
        for (int i = 0; i < quiet; ++i) scene.frame(1.0f / fps);
        EXPECT_FALSE(crash({17.8f, 0, 0})) << "still within 0.2 s";
        // At 60 fps the next crash falls 16 frames after the jump, 0.267 s, but only 5 frames
        // after the muted one. It is felt, so the window runs from the last felt crash and a muted
        // one must not restart it.
        for (int i = 0; i < 4; ++i) scene.frame(1.0f / fps);
        EXPECT_TRUE(crash({0, 0, 0})) << "a new knock after 0.2 s";
        EXPECT_EQ(scene.playing(scene.crashSound), 1);
    }
}

TEST(SphereCrash, DustBurstFallsToNothingWithinPointOneTwoSeconds) {
    SphereScene scene({.sphereGravity = false});
    scene.start();
    scene.body().setVelocity({14, 0, 0});
    // The figures fit 350 * (1 - t / 0.12) cut to whole numbers, at 1/60 s a frame: the first
    // gives 301.4, the seventh 9.7, and the eighth lies past the end. A change to the burst's
    // length or strength, or to the frame step, changes this table.
    const int expected[] = {301, 252, 204, 155, 106, 58, 9, 0, 0, 0};
    int before = scene.dust().particleCount();
    for (int i = 0; i < 10; ++i) {
        scene.frame();
        const int now = scene.dust().particleCount();
        // The growth of the count equals the particles added only while none die during these ten
        // frames.
        EXPECT_EQ(now - before, expected[i]) << "frame " << i;
        before = now;
    }
    EXPECT_GT(scene.sphere->getTimeSinceCrash(), sphereControl::PARTICLE_AFTER_CRASH_ANIMATION_LENGTH);
}

TEST(SphereCrash, KnocksAreFeltAfterTheEndInSlowMotion) {
    SphereScene scene({.sphereGravity = false});
    scene.start();
    scene.sphere->endLevel(false);
    // Drops the haptic of the end itself, so the list below holds the knock alone.
    scene.haptics->clear();
    scene.body().setVelocity({0, 30, 0});
    scene.frame();
    EXPECT_EQ(scene.haptics->played, std::vector{HapticType::MediumImpact});
    EXPECT_EQ(scene.playing(scene.crashSound), 1);
    EXPECT_EQ(scene.shake->activeShakes(), 1);
    scene.frame();
    EXPECT_GT(scene.dust().particleCount(), 0);
}

}  // namespace
