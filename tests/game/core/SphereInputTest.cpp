/*
 * Feeds taps, touches and key presses to a SphereScene and checks whether the sphere starts to
 * grow, starts to shrink or does nothing. The tests queue input on the scripted device, run a
 * frame so that the sphere reads it, then look at its scaling state, the tap indicator and the
 * voices playing. The input has to be queued after start(), whose first frame would otherwise use
 * it up. The region tests build a new scene for each row, so a step begun by one row can't reach
 * the next.
 */
#include <gtest/gtest.h>

#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Vec2;
using tovrel::Vec3;

namespace {

enum class Outcome { Nothing, Grow, Shrink };

// Reads a step in progress, not the size reached. Once a step has ended both flags are false and
// this gives Nothing, so call it soon after the input.
Outcome outcomeOf(const sphereControl& s) {
    if (s.isScalingUp()) return Outcome::Grow;
    if (s.isScalingDown()) return Outcome::Shrink;
    return Outcome::Nothing;
}

const char* name(Outcome o) { return o == Outcome::Grow ? "grow" : o == Outcome::Shrink ? "shrink" : "nothing"; }

// Screen 1280 x 720: top fifth from y = 576, halves split at x = 640, hint area 426 < x < 854, y < 144.
TEST(SphereInput, TapRegions) {
    struct Case {
        float x, y;
        bool hintShowing;
        Outcome expected;
    };
    // Rows sit in pairs on both sides of a bound: 639.9 shrinks and 640 grows, 575.9 grows and 576
    // does nothing. At x = 426 and x = 854 the tap still counts, because the hint area leaves out
    // its own edges. The last two rows repeat (600, 100) and (700, 100) with no hint, which shows
    // that the area blocks taps only while a hint is showing.
    const Case cases[] = {
        {100, 300, false, Outcome::Shrink},  {639.9f, 300, false, Outcome::Shrink}, {640, 300, false, Outcome::Grow},
        {1200, 300, false, Outcome::Grow},   {900, 576, false, Outcome::Nothing},   {900, 575.9f, false, Outcome::Grow},
        {100, 700, false, Outcome::Nothing}, {600, 100, true, Outcome::Nothing},    {700, 100, true, Outcome::Nothing},
        {426, 100, true, Outcome::Shrink},   {854, 100, true, Outcome::Grow},       {600, 144, true, Outcome::Shrink},
        {600, 100, false, Outcome::Shrink},  {700, 100, false, Outcome::Grow},
    };
    for (const Case& c : cases) {
        SphereScene scene;
        scene.start();
        HintHandler::hintIsShowing = c.hintShowing;
        scene.input->tap(c.x, c.y);
        scene.frame();
        // Compares words rather than enum values, so a failed row prints "grow" or "shrink" next
        // to its coordinates.
        EXPECT_STREQ(name(outcomeOf(*scene.sphere)), name(c.expected))
            << c.x << ", " << c.y << " hint " << c.hintShowing;
        if (c.expected == Outcome::Nothing) {
            EXPECT_FALSE(scene.sphere->getActiveIndicator().has_value());
        } else {
            // ASSERT, because the next line reads through the optional. A failure here leaves the
            // whole test, and the remaining rows don't run.
            ASSERT_TRUE(scene.sphere->getActiveIndicator().has_value());
            EXPECT_EQ(scene.sphere->getActiveIndicator()->type == sphereControl::AnimType::Grow,
                      c.expected == Outcome::Grow);
            // The indicator is placed in screen coordinates, exactly where the finger landed.
            EXPECT_EQ(Vec2(scene.tapIndicator->transform().position()), Vec2(c.x, c.y));
            EXPECT_TRUE(scene.tapIndicator->activeSelf());
        }
    }
}

// Screen 1283 x 723, where every region bound drops a remainder: halves split at x = 641 (not 641.5),
// the top fifth from y = 579 (not 578.4), the hint area 427 < x < 856 and y < 144 (not 427.67,
// 855.33 and 144.6).
TEST(SphereInput, RegionBoundsAreIntegerDivisionsOfTheScreen) {
    struct Case {
        float x, y;
        bool hintShowing;
        Outcome expected;
    };
    // The far bounds are the screen size less the truncated share. 1283 / 3 gives 427, so the
    // right edge is 1283 - 427 = 856 and 855.5 is still inside; 2 x 1283 / 3 would give 855 and
    // let that tap through. Likewise 723 / 5 gives 144, and 723 - 144 = 579.
    const Case cases[] = {
        {640.9f, 300, false, Outcome::Shrink}, {641.2f, 300, false, Outcome::Grow},
        {900, 578.9f, false, Outcome::Grow},   {900, 579, false, Outcome::Nothing},
        {427, 100, true, Outcome::Shrink},     {427.3f, 100, true, Outcome::Nothing},
        {855.5f, 100, true, Outcome::Nothing}, {856, 100, true, Outcome::Grow},
        {600, 143.9f, true, Outcome::Nothing}, {600, 144.3f, true, Outcome::Shrink},
    };
    for (const Case& c : cases) {
        SphereScene scene;
        scene.start();
        // Changed after the first frame, so the rows pass only if the bounds follow the current
        // screen size. With a split kept from 1280, the tap at 640.9 would grow.
        scene.input->setScreenSize(1283, 723);
        HintHandler::hintIsShowing = c.hintShowing;
        scene.input->tap(c.x, c.y);
        scene.frame();
        EXPECT_STREQ(name(outcomeOf(*scene.sphere)), name(c.expected))
            << c.x << ", " << c.y << " hint " << c.hintShowing;
    }
}

TEST(SphereInput, TwoFingersTakeNoTapEvenFromTheNewOne) {
    SphereScene scene;
    scene.start();
    // Both fingers land in the same frame, one on each half, and neither may win.
    scene.input->beginTouch(1, {900, 300});
    scene.input->beginTouch(2, {100, 300});
    scene.frame();
    EXPECT_EQ(outcomeOf(*scene.sphere), Outcome::Nothing);

    // A finger held while a second one lands: still two on the screen.
    scene.input->endTouch(2, {100, 300});
    scene.frames(2);
    // Finger 1 is still down from the start of the test. Alone, this touch on the right half would
    // grow the sphere.
    scene.input->beginTouch(3, {900, 300});
    scene.frame();
    EXPECT_EQ(outcomeOf(*scene.sphere), Outcome::Nothing);
    // Silence shows that no tap was even tried, which the scaling flags alone would not.
    EXPECT_EQ(scene.playing(scene.sizeSound), 0);
}

TEST(SphereInput, AHeldFingerCountsOnceInTheFrameItTouched) {
    SphereScene scene;
    scene.start();
    scene.input->beginTouch(1, {900, 300});
    scene.frame();
    EXPECT_EQ(scene.playing(scene.sizeSound), 1);
    scene.frames(30);  // held for half a second: the step ends and nothing follows
    // The size starts at 2 and moves to 3 only when the step is complete.
    EXPECT_EQ(scene.sphere->SLevel(), 3);
    EXPECT_EQ(outcomeOf(*scene.sphere), Outcome::Nothing);
    // The clip lasts one second, so the first voice is still playing after half a second. A
    // repeated tap would show up here as a second voice.
    EXPECT_EQ(scene.playing(scene.sizeSound), 1);
}

TEST(SphereInput, KeysShowTheIndicatorNearTheCorner) {
    struct Case {
        const char* key;
        Outcome expected;
    };
    // "left" stands for a key that has no effect on the size.
    for (const Case& c : {Case{"up", Outcome::Grow}, Case{"down", Outcome::Shrink}, Case{"left", Outcome::Nothing}}) {
        SphereScene scene;
        scene.start();
        scene.input->pressKey(c.key);
        scene.frame();
        EXPECT_EQ(outcomeOf(*scene.sphere), c.expected) << c.key;
        if (c.expected != Outcome::Nothing) {
            EXPECT_EQ(Vec2(scene.tapIndicator->transform().position()), Vec2(45, 45)) << c.key;
        }
    }
}

TEST(SphereInput, KeyAndTouchInOneFrameBothCountTouchFirst) {
    SphereScene scene;
    scene.start();
    scene.input->tap(900, 300);
    scene.input->pressKey("up");
    scene.frame();
    EXPECT_TRUE(scene.sphere->isScalingUp());
    EXPECT_EQ(scene.playing(scene.sizeSound), 2);  // two growth taps: the sound twice
    // The key's fixed corner has replaced the tap's (900, 300), which is how the test knows that
    // the touch was handled first.
    EXPECT_EQ(Vec2(scene.tapIndicator->transform().position()), Vec2(45, 45));

    // "up" wins over "down" in one frame.
    SphereScene both;
    both.start();
    both.input->pressKey("up");
    both.input->pressKey("down");
    both.frame();
    EXPECT_TRUE(both.sphere->isScalingUp());
}

TEST(SphereInput, IgnoredInputFreezesAStepButNotTheCrashFeedback) {
    // No gravity and no floor, so the speed set below is the only change of velocity in the test.
    SphereScene scene({.sphereGravity = false});
    scene.start();
    scene.input->tap(900, 300);
    scene.frame();
    // Taken one frame into the step, so that any later progress would change the time or the
    // scale.
    const float elapsed = scene.sphere->getTimeElapsed();
    const Vec3 scale = scene.sphereObject->transform().localScale;
    sphereControl::ignoreInput = true;
    scene.input->tap(100, 300);
    // With the growth tap finding no surface to jump from, the sphere was at rest. The change from
    // 0 to 20 is read as a crash of intensity 20.
    scene.body().setVelocity({20, 0, 0});
    scene.frames(20);
    EXPECT_TRUE(scene.sphere->isScalingUp());
    EXPECT_EQ(scene.sphere->getTimeElapsed(), elapsed);
    EXPECT_EQ(scene.sphereObject->transform().localScale, scale);
    EXPECT_EQ(scene.sphere->SLevel(), 2);
    EXPECT_FLOAT_EQ(scene.sphere->getLastCrashIntensity(), 20);
    EXPECT_GT(scene.dust().particleCount(), 0);
}

TEST(SphereInput, TutorialGateUntilTheShrinkPromptIsDismissed) {
    // The level number comes from the scene name, and level 0 is the one with the gate.
    SphereScene scene({.sceneName = "Level0", .sphereGravity = false});
    scene.start();
    ASSERT_EQ(sphereControl::currentLevel, 0);
    scene.input->tap(900, 300);
    scene.input->pressKey("down");
    // Far enough down to count as a fall, as the end of the test shows with the same position once
    // the gate is open.
    scene.sphereObject->transform().setPosition({0, -200, 0});
    scene.body().setVelocity({0, 20, 0});
    scene.frame();
    EXPECT_EQ(outcomeOf(*scene.sphere), Outcome::Nothing);
    EXPECT_FALSE(scene.sphere->getActiveIndicator().has_value());
    EXPECT_EQ(scene.summary->summaryCalls, 0);  // no fall test either
    // Knocks are still felt.
    EXPECT_EQ(scene.playing(scene.crashSound), 1);
    EXPECT_EQ(scene.haptics->played, std::vector{tovrel::HapticType::MediumImpact});
    EXPECT_GT(scene.dust().particleCount(), 0);

    IntroLevelScript::shrinkPromptDismissed = true;
    // Moved back before the next frame, because with the gate open a sphere at y = -200 would end
    // the level at once.
    scene.sphereObject->transform().setPosition({0, 0, 0});
    scene.frame();  // the last tap's finger lifts
    scene.input->tap(900, 300);
    scene.frame();
    EXPECT_EQ(outcomeOf(*scene.sphere), Outcome::Grow);
    scene.sphereObject->transform().setPosition({0, -200, 0});
    scene.frame();
    EXPECT_EQ(scene.summary->summaryCalls, 1);
}

}  // namespace
