// The colour comparison behind the worlds' screenshots: a picture shares all its colours with
// itself, none with a picture of another hue, and the HUD strip is left out.
#include "tools/huesat/HueSat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(static_cast<size_t>(w * h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return px;
}

TEST(HueSat, IntersectionOfPicturesByTheirColours) {
    const auto rose = huesat::of(filled(8, 8, 220, 130, 120), 8, 8);
    const auto aqua = huesat::of(filled(8, 8, 60, 160, 160), 8, 8);
    EXPECT_DOUBLE_EQ(huesat::intersection(rose, rose), 1.0);
    EXPECT_DOUBLE_EQ(huesat::intersection(rose, aqua), 0.0);
    // Half the picture in each colour shares half with either.
    auto half = filled(8, 8, 220, 130, 120);
    const auto water = filled(8, 4, 60, 160, 160);
    std::copy(water.begin(), water.end(), half.begin());
    EXPECT_NEAR(huesat::intersection(huesat::of(half, 8, 8), aqua), 0.5, 1e-12);
    // With the top rows left out as the HUD, only the rose half counts.
    EXPECT_NEAR(huesat::intersection(huesat::of(half, 8, 8, 4), rose), 1.0, 1e-12);
}

}  // namespace
