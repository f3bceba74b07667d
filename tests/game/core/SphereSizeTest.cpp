/*
 * Checks how the sphere moves between its five sizes, 0 to 4, and what follows from the size. The
 * tests build a SphereScene, start it, then tap or call the sphere directly and run frames where
 * time matters. An accepted tap starts a timed step: the scale moves during it, while the size
 * number and the indicator's label change when it ends. The last two tests cover zero gravity,
 * where the size decides the lift on the body, so they leave physics switched on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Color;
using tovrel::Vec3;

namespace {

// An exact match with the refusal colour. A caller must first set the indicator to another colour,
// or an earlier blink would count as a new one.
bool blinking(const SphereScene& s) { return s.indicator->color == Color(1, 0, 0, 0.75f); }

TEST(SphereSize, TapsAtEveryStateOfTheSizeMechanism) {
    enum class Tap { Grow, Shrink };
    enum class State { Idle, Growing, Shrinking };
    struct Case {
        int size;
        State state;
        Tap tap;
        State after;
        bool sizeSound, errorSound;
    };
    // During a step a tap in the same direction is accepted and sounds again, while one in the
    // opposite direction is dropped silently. Only an idle sphere at the end of its range answers
    // with the error sound and the blink.
    const Case cases[] = {
        {2, State::Idle, Tap::Grow, State::Growing, true, false},
        {3, State::Idle, Tap::Grow, State::Growing, true, false},
        {4, State::Idle, Tap::Grow, State::Idle, false, true},
        {2, State::Idle, Tap::Shrink, State::Shrinking, true, false},
        {1, State::Idle, Tap::Shrink, State::Shrinking, true, false},
        {0, State::Idle, Tap::Shrink, State::Idle, false, true},
        {2, State::Growing, Tap::Shrink, State::Growing, false, false},
        {2, State::Shrinking, Tap::Grow, State::Shrinking, false, false},
        {2, State::Growing, Tap::Grow, State::Growing, true, false},
        {2, State::Shrinking, Tap::Shrink, State::Shrinking, true, false},
        // Sizes outside 0 to 4 (only a script could set them): refused without a sound or a blink.
        {5, State::Idle, Tap::Grow, State::Idle, false, false},
        {-1, State::Idle, Tap::Shrink, State::Idle, false, false},
    };
    for (const Case& c : cases) {
        SphereScene scene({.physics = false});
        scene.start();
        // Sets the number directly without starting a step, which is how the rows reach sizes that
        // taps could not.
        scene.sphere->SLevel(c.size);
        // The state is reached by a real click, so the row's own tap lands inside a step that has
        // just begun.
        if (c.state == State::Growing) scene.sphere->growClicked();
        if (c.state == State::Shrinking) scene.sphere->shrinkClicked();
        // The click that set up the state has played the size sound. Left running, it would be
        // counted for the row {2, Growing, Shrink}, which expects silence.
        scene.stopVoices();
        scene.indicator->color = Color::white();
        if (c.tap == Tap::Grow) {
            scene.sphere->growClicked();
        } else {
            scene.sphere->shrinkClicked();
        }
        const State after = scene.sphere->isScalingUp()     ? State::Growing
                            : scene.sphere->isScalingDown() ? State::Shrinking
                                                            : State::Idle;
        const std::string what = "size " + std::to_string(c.size) + " state " + std::to_string(int(c.state)) + " tap " +
                                 std::to_string(int(c.tap));
        EXPECT_EQ(after, c.after) << what;
        EXPECT_EQ(scene.playing(scene.sizeSound) == 1, c.sizeSound) << what;
        EXPECT_EQ(scene.playing(scene.errorSound) == 1, c.errorSound) << what;
        EXPECT_EQ(blinking(scene), c.errorSound) << what;
        // No frame has run since the tap, so even an accepted step still shows the old size.
        EXPECT_EQ(scene.sphere->SLevel(), c.size) << what;
    }
}

TEST(SphereSize, AStepLastsSixFramesAndTheIndicatorChangesOnlyAtItsEnd) {
    SphereScene scene({.physics = false});
    scene.start();
    EXPECT_EQ(scene.indicator->text, "[ M ]");
    // A tap at x = 900 grows the sphere and one at x = 100 shrinks it: the half of the screen
    // decides the direction.
    scene.input->tap(900, 300);
    for (int i = 1; i <= 5; ++i) {
        scene.frame();
        EXPECT_TRUE(scene.sphere->isScalingUp()) << i;
        EXPECT_EQ(scene.sphere->SLevel(), 2) << i;
        EXPECT_EQ(scene.indicator->text, "[ M ]") << i;
        // The scale is the size plus 1, so this step goes from 3 to 4 in equal parts: after frame
        // 3 it is 3 + 3/6 = 3.5.
        EXPECT_NEAR(scene.sphereObject->transform().localScale.x, 3 + i / 6.0f, 1e-4f) << i;
    }
    scene.frame();
    EXPECT_FALSE(scene.sphere->isScalingUp());
    EXPECT_EQ(scene.sphere->SLevel(), 3);
    EXPECT_EQ(scene.indicator->text, "[ L ]");
    // The timer is back at zero, so the next step starts with its full length ahead of it.
    EXPECT_EQ(scene.sphere->getTimeElapsed(), 0);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(4));

    // A frame longer than a step ends it at once.
    scene.input->tap(100, 300);
    // 0.25 s is more than twice the 0.1 s of a step. The excess is cut off: the scale stops at 3
    // and the size drops by one only.
    scene.frame(0.25f);
    EXPECT_EQ(scene.sphere->SLevel(), 2);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(3));
}

// The step runs on game time: slowed down it takes longer, paused it stands still.
TEST(SphereSize, AStepRunsOnGameTime) {
    struct Case {
        float timeScale;
        int stillGrowingAfter;  // frames of 1/60 s
        int doneBy;
    };
    // At time scale 0.25 a frame adds 1/240 s, so 0.1 s takes 24 frames; 22 and 26 leave room for
    // rounding on both sides. At 0 the step never ends, and -1 skips the second half.
    for (const Case& c : {Case{1, 5, 6}, Case{0.25f, 22, 26}, Case{0, 120, -1}}) {
        SphereScene scene({.physics = false});
        scene.start();
        scene.engine->time().timeScale = c.timeScale;
        // The tap starts a step even at time scale 0, because a stopped clock alone does not block
        // input.
        scene.input->tap(900, 300);
        scene.frames(c.stillGrowingAfter);
        EXPECT_TRUE(scene.sphere->isScalingUp()) << c.timeScale;
        EXPECT_EQ(scene.sphere->SLevel(), 2) << c.timeScale;
        if (c.doneBy < 0) continue;
        scene.frames(c.doneBy - c.stillGrowingAfter);
        EXPECT_FALSE(scene.sphere->isScalingUp()) << c.timeScale;
        EXPECT_EQ(scene.sphere->SLevel(), 3) << c.timeScale;
    }
}

TEST(SphereSize, TwoGrowthTapsInOneStepRaiseTheSizeOnce) {
    SphereScene scene({.physics = false});
    scene.start();
    scene.input->tap(900, 300);
    scene.frames(2);  // the finger lifts in the second frame
    scene.input->tap(900, 300);
    scene.frame();
    EXPECT_TRUE(scene.sphere->isScalingUp());  // 0.05 s: the same step
    // Both taps were accepted and the first sound is still playing, so two voices are heard for
    // one step.
    EXPECT_EQ(scene.playing(scene.sizeSound), 2);
    // This makes 13 frames since the first tap. Two steps in a row would take 12, so a queued
    // second step would show here as size 4.
    scene.frames(10);
    EXPECT_EQ(scene.sphere->SLevel(), 3);
    EXPECT_FALSE(scene.sphere->isScalingUp());
}

TEST(SphereSize, EverySizeStepSetsScaleLightTrailDustAndRing) {
    SphereScene scene({.sceneName = "ZGLevel4", .physics = false, .trailWidth = 0.1f, .dustRadius = 0.2f});
    scene.start();
    for (int s = 0; s <= 4; ++s) {
        // Size 0 is entered from 4, the others from the size below. The progress of 1.5 is clamped
        // to 1; for s = 3 that gives scale 4, intensity 5, range 22 and a first trail of width
        // 0.4.
        scene.sphere->animateSizeChange(s == 0 ? 4 : s - 1, s, 1.5f);  // beyond the end: the target
        EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(float(s + 1))) << s;
        EXPECT_FLOAT_EQ(scene.light().intensity, float(s + 2)) << s;
        EXPECT_FLOAT_EQ(scene.light().range, float(2 * (s + 1) + 14)) << s;
        EXPECT_FLOAT_EQ(scene.trail(0).startWidth, 0.1f * float(s + 1)) << s;
        EXPECT_FLOAT_EQ(scene.trail(1).startWidth, 0.2f) << s;  // only the first trail follows
        EXPECT_FLOAT_EQ(scene.dust().shapeRadius, 0.2f * float(s + 1)) << s;
        // The ring is scaled relative to the starting size 2, whose scale is 3, so it has its own
        // scale of 1 there and 5/3 at size 4.
        EXPECT_NEAR(scene.pulses().transform().localScale.y, float(s + 1) / 3, 1e-6f) << s;
        EXPECT_NEAR(scene.glow().transform().localScale.z, float(s + 1) / 3, 1e-6f) << s;
        EXPECT_FLOAT_EQ(sphereControl::sizeForLevel(s), float(s + 1));
    }
    // Sizes 1 and 3 have scales 2 and 4, so half way is 3. A negative progress is clamped to the
    // start, 2.
    scene.sphere->animateSizeChange(1, 3, 0.5f);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(3));
    scene.sphere->animateSizeChange(1, 3, -2);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(2));
}

TEST(SphereSize, SetUpStartsAtSizeTwo) {
    SphereScene scene({.physics = false, .trailWidth = 0.1f, .dustRadius = 0.2f});
    scene.start();
    EXPECT_EQ(scene.sphere->SLevel(), 2);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(3));
    EXPECT_FLOAT_EQ(scene.light().intensity, 4);
    EXPECT_FLOAT_EQ(scene.light().range, 20);
    EXPECT_FLOAT_EQ(scene.trail(0).startWidth, 0.3f);
    EXPECT_FLOAT_EQ(scene.dust().shapeRadius, 0.6f);
    // Normal levels leave the pulse ring alone.
    EXPECT_FALSE(scene.sphereObject->find("ZGPulses")->activeSelf());
    EXPECT_EQ(scene.pulses().transform().localScale, Vec3(1));
}

// A refused value logs one line and starts nothing: size, timer and scale stay as they were.
TEST(SphereSize, GradualScaleRefusesOtherSteps) {
    SphereScene scene({.physics = false});
    scene.start();
    tovrel::log::startCapture();
    scene.sphere->gradualScale(2);
    scene.sphere->gradualScale(0);
    const auto lines = tovrel::log::stopCapture();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "info: error with gradual scale val"), 2);
    EXPECT_EQ(scene.sphere->SLevel(), 2);
    EXPECT_EQ(scene.sphere->getTimeElapsed(), 0);
    EXPECT_EQ(scene.sphereObject->transform().localScale, Vec3(3));
}

TEST(SphereForce, ZeroGravityLiftFollowsTheSize) {
    SphereScene scene({.sceneName = "ZGLevel4"});
    scene.start();
    const Vec3 g = scene.physics->gravity();
    // The factor is 0.4 x (2 - size). With gravity pointing down, small sizes are pulled down,
    // size 2 floats and large sizes rise.
    const float factors[] = {0.8f, 0.4f, 0, -0.4f, -0.8f};
    for (int s = 0; s <= 4; ++s) {
        const Vec3 f = sphereControl::getAccelForceForLevel(s);
        EXPECT_NEAR(f.y, g.y * factors[s], 1e-5f) << s;
        EXPECT_EQ(f.x, 0) << s;
    }
    // Gravity is read at the time of the call, so a change takes effect at once: -20 x -0.8 = 16.
    scene.physics->setGravity({0, -20, 0});
    EXPECT_NEAR(sphereControl::getAccelForceForLevel(4).y, 16, 1e-5f);
}

TEST(SphereForce, InZeroGravityTheBodyMovesByItsSizeOnly) {
    struct Case {
        int size;
        bool growing;
        float expectedAccel;  // times the world's gravity
        bool inputOff = false;  // the lift goes on after the end, in slow motion
    };
    // While growing from 2 the body already gets the lift of size 3, -0.4, although the size
    // number is still 2.
    for (const Case& c : {Case{2, false, 0}, Case{0, false, 0.8f}, Case{4, false, -0.8f}, Case{2, true, -0.4f},
                          Case{1, false, 0.4f}, Case{4, false, -0.8f, true}}) {
        SphereScene scene({.sceneName = "ZGLevel4", .spherePosition = {0, 0, 0}});
        scene.start();
        sphereControl::ignoreInput = c.inputOff;
        // With the engine's own gravity on as well, the velocity below would be the sum of both.
        ASSERT_FALSE(scene.body().useGravity);
        scene.sphere->SLevel(c.size);
        // Setting the number leaves the scale and the rest behind; this call brings them to the
        // same size.
        scene.sphere->animateSizeChange(c.size, c.size, 1);
        if (c.growing) scene.sphere->growClicked();
        scene.body().setVelocity(Vec3(0));
        scene.sphere->lastVelocity = Vec3(0);
        scene.frame(0.02f);  // exactly one physics step
        // Velocity after one step from rest is acceleration times 0.02 s. With a gravity of -10
        // and factor 0.8 it would be -0.16.
        const float expected = scene.physics->gravity().y * c.expectedAccel * 0.02f;
        EXPECT_NEAR(scene.body().velocity().y, expected, 1e-4f) << c.size << (c.growing ? " growing" : "");
        if (c.expectedAccel == 0) {
            EXPECT_EQ(scene.body().velocity(), Vec3(0)) << c.size;
        }
    }
}

}  // namespace
