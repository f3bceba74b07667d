#include "app/Icon.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Png.h"

// The window's icon is the glowing sphere: an opaque, bright ball in the middle, a fading glow
// around it and nothing in the corners.
TEST(Icon, AGlowingSphereOnNothing) {
    const int n = 64;
    const auto px = tovrel::sphereIconPixels(n);
    ASSERT_EQ(px.size(), static_cast<size_t>(n * n * 4));
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * n + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0);
    EXPECT_EQ(at(n - 1, n - 1)[3], 0);
    EXPECT_EQ(at(n / 2, n / 2)[3], 255);
    EXPECT_GT(at(n / 2, n / 2)[2], 200);  // blue-white core
    const std::uint8_t glow = at(n / 2, n / 2 - 26)[3];  // between the ball and the edge
    EXPECT_GT(glow, 10);
    EXPECT_LT(glow, 255);
    if (const char* out = std::getenv("TOVREL_ICON_PNG")) tovrel::savePng(out, n, n, px);
}
