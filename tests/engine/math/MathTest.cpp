/*
 * Checks colour conversion, curve evaluation and the random streams against values worked out by
 * hand or against a repeated run. The random streams are global state, so each random test seeds
 * them before drawing and does not depend on what ran earlier.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"

using namespace tovrel;

TEST(HsvTest, KnownColoursAndRoundTrips) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // Hue is a fraction of a full turn. For (0, 0.4302, 1) blue is largest, so it is (4 + (0 -
    // 0.4302) / 1) / 6, about 0.59497. Grey has no hue and is expected to give 0.
    for (Case c : {Case{{1, 0, 0}, 0, 1, 1}, Case{{0, 1, 0}, 1.0f / 3, 1, 1}, Case{{0, 0, 1}, 2.0f / 3, 1, 1},
                   Case{{0, 0.4302f, 1}, 0.5949667f, 1, 1}, Case{{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
                   Case{{1, 0, 1}, 5.0f / 6, 1, 1}}) {
        Hsv hsv = rgbToHsv(c.rgb);
        EXPECT_NEAR(hsv.h, c.h, 1e-5f);
        EXPECT_NEAR(hsv.s, c.s, 1e-5f);
        EXPECT_NEAR(hsv.v, c.v, 1e-5f);
        Color back = hsvToRgb(hsv);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    }
    // Hues outside 0..1 wrap.
    Color wrapped = hsvToRgb({1.25f, 1, 1});
    // 1.25 and -0.75 are each a whole turn away from 0.25.
    Color direct = hsvToRgb({0.25f, 1, 1});
    EXPECT_NEAR(wrapped.r, direct.r, 1e-5f);
    EXPECT_NEAR(hsvToRgb({-0.75f, 1, 1}).g, direct.g, 1e-5f);
}

TEST(CurveTest, HermiteBetweenKeysEndsHeld) {
    // Each key is time, value and two tangents.
    Curve c({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, -2, -2}});
    EXPECT_FLOAT_EQ(c.evaluate(-5), 0);
    EXPECT_FLOAT_EQ(c.evaluate(0), 0);
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.5f);  // smoothstep with flat tangents
    EXPECT_FLOAT_EQ(c.evaluate(1), 1);
    EXPECT_FLOAT_EQ(c.evaluate(2), 0);
    EXPECT_FLOAT_EQ(c.evaluate(9), 0);
    // Smoothstep is 3t² - 2t³, so 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(c.evaluate(0.25f), 0.15625f, 1e-6f);
    // Linear tangents reproduce a straight line.
    Curve line = Curve::linear(0, 2, 4, 10);
    // The slope is (10 - 2) / 4 = 2 from a start of 2, so t = 2.5 expects 7.
    for (float t : {0.0f, 1.0f, 2.5f, 4.0f}) EXPECT_NEAR(line.evaluate(t), 2 + 2 * t, 1e-5f);
    // A curve without keys evaluates to 0.
    EXPECT_FLOAT_EQ(Curve().evaluate(1), 0);
    // Keys given out of order are sorted.
    Curve unordered({{2, 5, 0, 0}, {0, 1, 0, 0}});
    EXPECT_FLOAT_EQ(unordered.evaluate(0), 1);
}

TEST(RandomTest, InclusiveRangesAndSeeding) {
    Random::seed(42);
    float first = Random::level().range(0, 1);
    Random::seed(42);
    EXPECT_EQ(Random::level().range(0, 1), first);
    RandomStream& r = Random::level();
    // Both ends must turn up, since a range that left one out would still pass the bounds checks.
    // With three possible values, 5000 draws make a miss by chance negligible.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 5000; ++i) {
        int v = r.rangeInt(-1, 1);
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 1);
        sawLow |= v == -1;
        sawHigh |= v == 1;
        float f = r.range(2, 3);
        ASSERT_GE(f, 2);
        ASSERT_LE(f, 3);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(r.rangeInt(7, 7), 7);
    EXPECT_FALSE(r.chance(0));
}

// A level's world depends only on the run's seed, the level and the attempt: draws for music or
// looks, or an earlier level's draws, never move it.
TEST(RandomTest, LevelStreamStartsFromSeedLevelAndAttempt) {
    // Drawing moves the level stream on, so startLevel has to come before each call that is
    // compared.
    auto firstDraws = [] {
        std::vector<float> v;
        for (int i = 0; i < 4; ++i) v.push_back(Random::level().range(-20, 20));
        return v;
    };
    Random::seed(5);
    Random::startLevel(29);
    const auto clean = firstDraws();

    Random::seed(5);
    for (int i = 0; i < 7; ++i) Random::of(RandomPurpose::Music).rangeInt(0, 1);
    for (int i = 0; i < 30; ++i) Random::level().value();  // a previous level's shower
    Random::startLevel(29);
    // Drawn after startLevel on purpose: these must not use up values of the level stream.
    for (int i = 0; i < 3; ++i) Random::of(RandomPurpose::Menu).value();
    EXPECT_EQ(firstDraws(), clean);

    Random::startLevel(28);
    EXPECT_NE(firstDraws(), clean);
    // Same seed and level as the clean run, so only the attempt can make the difference.
    Random::startLevel(29, 1);
    EXPECT_NE(firstDraws(), clean);
    Random::seed(6);
    Random::startLevel(29);
    EXPECT_NE(firstDraws(), clean);
    // Cosmetic streams are apart from each other too.
    Random::seed(5);
    EXPECT_NE(Random::of(RandomPurpose::Music).value(), Random::of(RandomPurpose::Menu).value());
}
