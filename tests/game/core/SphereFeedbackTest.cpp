/*
 * Checks what the player sees, hears and feels from the sphere: colours tinted to the level, sound
 * voices, haptics, the pulse ring and the tap indicator. Set-up runs in the first frame, so tests
 * place colours and stored settings before it and read the results after. The tap tests use
 * GameUI::time as their clock, which lets them jump to a moment in the fade without running
 * frames.
 */
#include <gtest/gtest.h>

#include "game/menu/MenuScript.h"
#include "game/persistence/Saver.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Color;
using tovrel::HapticType;
using tovrel::Hsv;
using tovrel::Vec3;

namespace {

Color hsv(float h, float s, float v, float a = 1) {
    Color c = tovrel::hsvToRgb({h, s, v});
    c.a = a;
    return c;
}

// Hue, saturation and value have gone through RGB and back, hence the wider tolerance than for
// alpha. Hues are compared as plain numbers, so an expected hue close to 0 or 1 could fail by
// landing just across the wrap.
void expectHsv(const Color& c, float h, float s, float v, float a, const std::string& what) {
    const Hsv got = tovrel::rgbToHsv(c);
    EXPECT_NEAR(got.h, h, 2e-3f) << what;
    EXPECT_NEAR(got.s, s, 2e-3f) << what;
    EXPECT_NEAR(got.v, v, 2e-3f) << what;
    EXPECT_NEAR(c.a, a, 1e-6f) << what;
}

// Results lie from 0 up to but not including 1, so 1 and -1 both become 0. In shiftHue the same
// wrap turns 0.8 + 0.305 = 1.105 into 0.105 and 0.1 - 0.3 = -0.2 into 0.8.
TEST(SphereFeedback, HueWrapsOnce) {
    struct Case {
        float in, out;
    };
    for (const Case& c : {Case{0, 0}, Case{0.5f, 0.5f}, Case{0.999f, 0.999f}, Case{1, 0}, Case{1.2f, 0.2f},
                          Case{-0.1f, 0.9f}, Case{-1, 0}})
        EXPECT_NEAR(sphereControl::normalizeHue(c.in), c.out, 1e-6f) << c.in;

    expectHsv(sphereControl::shiftHue(hsv(0.8f, 0.5f, 0.7f, 0.3f), 0.305f), 0.105f, 0.5f, 0.7f, 0.3f, "wraps past 1");
    expectHsv(sphereControl::shiftHue(hsv(0.1f, 1, 1), -0.3f), 0.8f, 1, 1, 1, "wraps below 0");
    // Grey has no saturation, so turning its hue must leave it grey, with its alpha kept.
    const Color grey(0.4f, 0.4f, 0.4f, 0.5f);
    const Color shifted = sphereControl::shiftHue(grey, 0.37f);
    EXPECT_NEAR(shifted.r, 0.4f, 1e-5f);
    EXPECT_NEAR(shifted.g, 0.4f, 1e-5f);
    EXPECT_NEAR(shifted.b, 0.4f, 1e-5f);
    EXPECT_EQ(shifted.a, 0.5f);
}

TEST(SphereFeedback, SetUpTintsTrailsGlowAndDustTowardsTheLevelColour) {
    // Base hue (4 - 0.4302) / 6 = 0.59497; level hue 0.9: a shift of 0.30503.
    const float shift = 0.9f - (4 - 0.4302f) / 6;
    SphereScene scene(
        {.physics = false, .levelColor = hsv(0.9f, 0.6f, 0.8f), .trailColor = hsv(0.8f, 0.5f, 0.7f, 0.3f)});
    scene.start();
    for (int i = 0; i < 8; ++i) {
        expectHsv(scene.trail(i).startColor, 0.8f + shift - 1, 0.5f, 0.7f, 0.3f, "trail start " + std::to_string(i));
        expectHsv(scene.trail(i).endColor, 0.8f + shift - 1, 0.5f, 0.7f, 0, "trail end " + std::to_string(i));
    }
    // Only the hue comes from the level colour: its saturation of 0.6 and value of 0.8 are not
    // taken over, and the emission keeps its own 1 and 1.
    expectHsv(scene.shownBall().getColor(tovrel::Material::kEmissionColor), 0.9f, 1, 1, 1, "emission");
    // The shared asset is left alone.
    EXPECT_EQ(scene.ballMaterial->getColor(tovrel::Material::kEmissionColor), Color(0, 0.4302f, 1, 1));
    const tovrel::Gradient& g = scene.dust().colorOverLifetime;
    ASSERT_EQ(g.colorKeys().size(), 2u);
    expectHsv(g.colorKeys()[0].color, 0.8f + shift - 1, 0.5f, 0.7f, g.colorKeys()[0].color.a, "dust key 0");
    EXPECT_EQ(g.colorKeys()[1].color.r, 0.5f);  // grey stays grey
    EXPECT_EQ(g.colorKeys()[1].time, 1);
    // Tinting rebuilds the colour keys only; the alpha keys have to come through with their
    // number, values and times unchanged.
    EXPECT_EQ(g.alphaKeys().size(), 3u);
    EXPECT_EQ(g.alphaKeys()[1].alpha, 0.25f);
    EXPECT_EQ(g.alphaKeys()[1].time, 0.6f);
}

// No level colour is given here, so the scene keeps the base hue and the shift is zero. The trail
// still passes through the conversion, hence a tolerance instead of equality.
TEST(SphereFeedback, TheBaseHueLeavesColoursAsTheSceneMadeThem) {
    const Color trail(0.1f, 0.8f, 0.3f, 0.6f);
    SphereScene scene({.physics = false, .trailColor = trail});
    scene.start();
    EXPECT_NEAR(scene.trail(3).startColor.r, trail.r, 1e-5f);
    EXPECT_NEAR(scene.trail(3).startColor.g, trail.g, 1e-5f);
    EXPECT_NEAR(scene.trail(3).startColor.b, trail.b, 1e-5f);
}

TEST(SphereFeedback, SetUpReadsTheStoredSettingsAndRestoresTheTimeScale) {
    SphereScene scene({.physics = false});
    // Stored before the first frame, because set-up reads the settings there.
    Saver::saveSFXVolume(0.5f);
    Saver::saveVibrationsEnabled(false);
    scene.load();
    scene.engine->time().timeScale = 0.05f;  // as the previous level left it
    scene.frame();
    EXPECT_EQ(scene.engine->time().timeScale, 1);
    EXPECT_FALSE(scene.sphere->VibrationsEnabled());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(scene.sphere->audioSource(i), nullptr);
        // Each voice plays at 0.8 of the stored volume: 0.5 gives 0.4 and 1 gives 0.8. Voices are
        // numbered from 1.
        EXPECT_FLOAT_EQ(scene.sphere->audioSource(i)->volume, 0.4f);
    }
    EXPECT_EQ(scene.sphereObject->getComponents<tovrel::AudioSource>().size(), 3u);
    scene.sphere->setSFXVolume(1);
    EXPECT_FLOAT_EQ(scene.sphere->audioSource(2)->volume, 0.8f);
}

TEST(SphereFeedback, ZeroGravitySetUpShowsThePulsesAndSwitchesGravityOff) {
    SphereScene scene({.sceneName = "ZGLevel12", .physics = false});
    scene.start();
    EXPECT_TRUE(sphereControl::noGravity);
    EXPECT_EQ(sphereControl::currentLevel, 12);
    EXPECT_TRUE(scene.sphereObject->find("ZGPulses")->activeSelf());
    EXPECT_TRUE(scene.sphereObject->find("PulsingGlow")->activeSelf());
    EXPECT_FALSE(scene.body().useGravity);
    EXPECT_NEAR(scene.pulses().transform().localScale.x, 1, 1e-6f);
    EXPECT_EQ(scene.indicator->text, "[ neutral ]");
}

// The rows fit a radius of 0.23 - 0.045 * spin, held at zero: a spin of 2 gives 0.14, 5 gives
// 0.005, and 6 would give -0.04 and so becomes 0. The glow keeps its own radius throughout.
TEST(SphereFeedback, PulseRingTightensWithSpin) {
    struct Case {
        float spin, radius;
    };
    for (const Case& c : {Case{0, 0.23f}, Case{2, 0.14f}, Case{5, 0.005f}, Case{6, 0}}) {
        SphereScene scene({.sceneName = "ZGLevel12", .physics = false});
        scene.start();
        scene.body().setAngularVelocity({0, 0, c.spin});
        scene.frame();
        EXPECT_NEAR(scene.pulses().shapeRadius, c.radius, 1e-5f) << c.spin;
        EXPECT_EQ(scene.glow().shapeRadius, 0.5f);
    }
    // Normal levels leave the ring alone.
    SphereScene normal({.physics = false});
    normal.start();
    normal.body().setAngularVelocity({0, 0, 6});
    normal.frame();
    EXPECT_EQ(normal.pulses().shapeRadius, 0.5f);
}

TEST(SphereFeedback, ThreeVoicesAndAFourthStopsTheFirst) {
    SphereScene scene({.physics = false});
    scene.start();
    // Clips of five seconds with no frames run between the calls, so all voices stay busy until
    // the test stops one.
    const auto a = tovrel::AudioClip::silent("a", 5), b = tovrel::AudioClip::silent("b", 5),
               c = tovrel::AudioClip::silent("c", 5), d = tovrel::AudioClip::silent("d", 5),
               e = tovrel::AudioClip::silent("e", 5);
    scene.sphere->playSoundEffect(a);
    scene.sphere->playSoundEffect(b);
    scene.sphere->playSoundEffect(c);
    EXPECT_EQ(scene.sphere->audioSource(1)->clip, a);
    EXPECT_EQ(scene.sphere->audioSource(2)->clip, b);
    EXPECT_EQ(scene.sphere->audioSource(3)->clip, c);
    scene.sphere->playSoundEffect(d);
    EXPECT_EQ(scene.sphere->audioSource(1)->clip, d);
    EXPECT_TRUE(scene.sphere->audioSource(1)->isPlaying());
    EXPECT_EQ(scene.sphere->audioSource(2)->clip, b);
    EXPECT_EQ(scene.sphere->audioSource(3)->clip, c);
    // A free voice is taken before the first is stopped.
    scene.sphere->audioSource(2)->stop();
    scene.sphere->playSoundEffect(e);
    EXPECT_EQ(scene.sphere->audioSource(2)->clip, e);
    EXPECT_EQ(scene.sphere->audioSource(1)->clip, d);
}

// Goes through three ways to a haptic: a hard crash, a direct request and a red contact. The
// switch silences them all, yet the contact still has to end the level.
TEST(SphereFeedback, NoHapticWithVibrationsOff) {
    SphereScene scene({.sphereGravity = false});
    scene.start();
    scene.sphere->VibrationsEnabled(false);
    scene.body().setVelocity({20, 0, 0});
    scene.frame();
    scene.sphere->vibrateWithType(HapticType::Success);
    scene.sphere->onContact([&] {
        tovrel::Contact c;
        c.other = &scene.addBox("Red", {50, 0, 0}, {1, 1, 1}, "RedTag");
        return c;
    }());
    EXPECT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_TRUE(scene.haptics->played.empty());

    scene.sphere->VibrationsEnabled(true);
    scene.sphere->vibrateWithType(HapticType::LightImpact);
    EXPECT_EQ(scene.haptics->played, std::vector{HapticType::LightImpact});
}

// The setting is read from storage on each press, so the change takes effect at once, without a
// started scene.
TEST(SphereFeedback, ButtonPressHapticFollowsTheStoredSetting) {
    SphereScene scene({.physics = false});
    MenuScript::vibrateButtonPress();
    EXPECT_EQ(scene.haptics->played, std::vector{HapticType::Selection});
    Saver::saveVibrationsEnabled(false);
    MenuScript::vibrateButtonPress();
    EXPECT_EQ(scene.haptics->played.size(), 1u);
}

// Scale and alpha run linearly over 0.18 s and then hold: Grow goes from 1 to 2, Shrink from 2 to
// 1, and alpha from 0.25 to 0. At 0.045 s, a quarter of the way, Shrink is at 2 - 0.25 = 1.75 with
// alpha 0.25 * 0.75 = 0.1875.
TEST(SphereFeedback, TapIndicatorFadesOverPointOneEightSeconds) {
    SphereScene scene({.physics = false});
    scene.start();
    using AnimType = sphereControl::AnimType;
    struct Case {
        AnimType type;
        float at;  // seconds after the tap
        float scale, alpha;
    };
    const Case cases[] = {
        {AnimType::Grow, 0, 1, 0.25f},   {AnimType::Grow, 0.09f, 1.5f, 0.125f},
        {AnimType::Grow, 0.18f, 2, 0},   {AnimType::Grow, 0.25f, 2, 0},
        {AnimType::Shrink, 0, 2, 0.25f}, {AnimType::Shrink, 0.045f, 1.75f, 0.1875f},
        {AnimType::Shrink, 0.2f, 1, 0},
    };
    for (const Case& c : cases) {
        GameUI::time = 10;
        scene.sphere->startTapAnimation(c.type, 300, 200);
        GameUI::time = 10 + c.at;
        scene.sphere->animateActiveTapIndicators();
        EXPECT_NEAR(scene.tapIndicator->transform().localScale.x, c.scale, 1e-4f) << c.at;
        EXPECT_NEAR(scene.tapImage->color.a, c.alpha, 1e-4f) << c.at;
    }
    // 0.1 s after the fade the indicator is no longer touched.
    GameUI::time = 10;
    scene.sphere->startTapAnimation(AnimType::Grow, 300, 200);
    // A marker the fade itself would never produce. At 0.29 s, past 0.18 + 0.1, the animation has
    // to leave it as it is, and the indicator also stays active.
    scene.tapImage->color.a = 0.7f;
    GameUI::time = 10.29f;
    scene.sphere->animateActiveTapIndicators();
    EXPECT_EQ(scene.tapImage->color.a, 0.7f);
    EXPECT_TRUE(scene.tapIndicator->activeSelf());
}

TEST(SphereFeedback, ASecondTapRestartsTheFadeAtItsPosition) {
    SphereScene scene({.physics = false});
    scene.start();
    scene.input->tap(900, 300);
    scene.frames(3);  // 0.05 s
    EXPECT_LT(scene.tapImage->color.a, 0.25f);
    scene.input->tap(200, 100);
    scene.frame();
    // Full alpha one frame after the tap means the fade began in that very frame, with its start
    // time equal to the current time, and did not carry on from the first tap.
    EXPECT_NEAR(scene.tapImage->color.a, 0.25f, 1e-5f);
    EXPECT_EQ(tovrel::Vec2(scene.tapIndicator->transform().position()), tovrel::Vec2(200, 100));
    EXPECT_EQ(scene.sphere->getActiveIndicator()->type, sphereControl::AnimType::Shrink);
    EXPECT_NEAR(scene.sphere->getActiveIndicator()->animationStartTime, GameUI::time, 1e-6f);
}

}  // namespace
