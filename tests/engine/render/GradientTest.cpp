/*
 * Checks colour gradients, in which colour and alpha have separate key lists that are interpolated
 * independently and joined on evaluation. The tests cover times between, on and outside the keys,
 * gradients with few or unsorted keys, and copying followed by replacing the keys. Colours are
 * compared per channel with a small tolerance.
 */
#include <gtest/gtest.h>

#include "engine/render/Gradient.h"

using namespace tovrel;

namespace {

void expectColor(const Color& got, const Color& want, const char* label) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << label;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << label;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << label;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << label;
}

TEST(Gradient, EvaluatesKeysLinearlyAndHoldsTheEnds) {
    // The colour keys span 0.25 to 0.75 and the alpha keys span 0 to 1, so alpha still changes
    // where the colour is held. At t = 0.25 the colour is pure red while alpha has already fallen
    // to 0.75.
    const Gradient g({{{1, 0, 0, 1}, 0.25f}, {{0, 0, 1, 1}, 0.75f}}, {{1, 0}, {0, 1}});
    struct Case {
        float t;
        Color want;
        const char* label;
    } cases[] = {
        {0.0f, {1, 0, 0, 1}, "before the first colour key holds it"},
        {0.25f, {1, 0, 0, 0.75f}, "on the first key"},
        {0.5f, {0.5f, 0, 0.5f, 0.5f}, "half way between the keys"},
        {0.75f, {0, 0, 1, 0.25f}, "on the last key"},
        {1.0f, {0, 0, 1, 0}, "after the last colour key holds it"},
        {-3.0f, {1, 0, 0, 1}, "below 0 clamps"},
        {7.0f, {0, 0, 1, 0}, "above 1 clamps"},
    };
    for (const auto& c : cases) expectColor(g.evaluate(c.t), c.want, c.label);
}

TEST(Gradient, EmptySingleAndUnsortedKeys) {
    expectColor(Gradient().evaluate(0.3f), Color::white(), "no keys: white, opaque");
    expectColor(Gradient::constant({0.2f, 0.4f, 0.6f, 0.5f}).evaluate(0.9f), {0.2f, 0.4f, 0.6f, 0.5f}, "one key");
    const Gradient unsorted({{{0, 1, 0, 1}, 1}, {{1, 0, 0, 1}, 0}}, {{0.2f, 1}, {0.8f, 0}});
    expectColor(unsorted.evaluate(0.5f), {0.5f, 0.5f, 0, 0.5f}, "keys given out of order are sorted");
    // Reads the stored list, so the keys themselves must be in order, not just the evaluated
    // result.
    EXPECT_EQ(unsorted.colorKeys().front().time, 0);
    // Colour keys alone leave alpha opaque; the key colour's own alpha does not leak in.
    const Gradient colourOnly({{{1, 1, 1, 0}, 0}}, {});
    EXPECT_FLOAT_EQ(colourOnly.evaluate(0.5f).a, 1);
}

TEST(Gradient, CopiesCompareEqualAndChangesAreSeen) {
    Gradient a = Gradient::twoColor({1, 0, 0, 1}, {0, 0, 1, 0});
    Gradient b = a;
    EXPECT_EQ(a, b);
    // A copy of the list, so editing it leaves the gradient as it was until setKeys stores it.
    auto keys = b.colorKeys();
    keys[0].color = {0, 1, 0, 1};
    b.setKeys(keys, b.alphaKeys());
    EXPECT_NE(a, b);
    // Alpha is 1 because the first alpha key still says so.
    expectColor(b.evaluate(0), {0, 1, 0, 1}, "replaced colour keys, alpha keys kept");
}

}  // namespace
