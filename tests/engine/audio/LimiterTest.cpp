// The master limiter: whatever is stacked, nothing leaves over its ceiling; a quiet mix passes
// untouched, and the gain comes back once the loud part is over.
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<float> stereoSine(float amplitude, float hz, float seconds, float rate = 44100) {
    std::vector<float> s(static_cast<size_t>(seconds * rate) * 2);
    for (size_t f = 0; f < s.size() / 2; ++f) {
        const float v = amplitude * std::sin(6.2831853f * hz * static_cast<float>(f) / rate);
        s[2 * f] = v;
        s[2 * f + 1] = -0.7f * v;
    }
    return s;
}

float peak(const std::vector<float>& s, size_t from = 0) {
    float p = 0;
    for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

TEST(Limiter, StackedSoundsNeverPassTheCeilingAndQuietOnesPassUntouched) {
    tovrel::Limiter limiter;
    // Four loud sounds stacked: three times full scale before the limiter.
    std::vector<float> loud = stereoSine(3.0f, 220, 0.5f);
    for (size_t i = 0; i < loud.size(); i += 97) loud[i] *= 1.3f;  // sharp peaks on top
    limiter.process(loud.data(), loud.size() / 2, 2);
    EXPECT_LE(peak(loud), tovrel::Limiter::kCeiling);
    EXPECT_GT(peak(loud), 0.8f * tovrel::Limiter::kCeiling) << "turned down, not silenced";

    // Half a second later the gain is back, and a quiet mix is not touched.
    std::vector<float> gap(44100, 0.0f);
    limiter.process(gap.data(), gap.size() / 2, 2);
    std::vector<float> quiet = stereoSine(0.5f, 440, 0.2f);
    const std::vector<float> before = quiet;
    limiter.process(quiet.data(), quiet.size() / 2, 2);
    EXPECT_EQ(quiet, before);
    EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
}

TEST(Limiter, ASampleThatIsNotANumberLeavesAsSilence) {
    tovrel::Limiter limiter;
    std::vector<float> s = {0.2f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.1f};
    limiter.process(s.data(), 2, 2);
    EXPECT_FLOAT_EQ(s[0], 0.2f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2], 0.0f);
    EXPECT_FLOAT_EQ(s[3], 0.1f);
}

}  // namespace
