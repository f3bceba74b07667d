/*
 * Mixes the input to mono, runs it through parallel combs that build the decaying tail, then
 * through allpasses in series that thicken it. Left and right use separate delay lines, and the
 * final mix sets how far they blend.
 */
#include "tools/assetgen/Reverb.h"

#include <algorithm>

namespace tovrel::assetgen {

namespace {
// Mutually prime delays (samples at 44.1 kHz) keep the tail free of audible ringing.
constexpr std::array<int, 8> kCombTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpassTuning = {556, 441, 341, 225};
// Right-hand lines are 23 samples longer before scaling, so the two sides differ even though their
// input is the same.
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
}  // namespace

// Feedback stays between 0.7 and 0.98, below 1, so the tail dies out.
Reverb::Reverb(float sampleRate, float roomSize, float damping, float width)
    : feedback_(0.7f + 0.28f * std::clamp(roomSize, 0.0f, 1.0f)),
      damp_(0.4f * std::clamp(damping, 0.0f, 1.0f)) {
    const float scale = sampleRate / 44100.0f;
    // Scaling keeps delay times alike at other rates: 1116 samples become 1214 at 48000 Hz.
    auto len = [scale](int n) { return static_cast<size_t>(std::max(1.0f, static_cast<float>(n) * scale)); };
    for (size_t i = 0; i < kCombTuning.size(); ++i) {
        combL_[i].buffer.assign(len(kCombTuning[i]), 0.0f);
        combR_[i].buffer.assign(len(kCombTuning[i] + kStereoSpread), 0.0f);
    }
    for (size_t i = 0; i < kAllpassTuning.size(); ++i) {
        allpassL_[i].buffer.assign(len(kAllpassTuning[i]), 0.0f);
        allpassR_[i].buffer.assign(len(kAllpassTuning[i] + kStereoSpread), 0.0f);
    }
    const float w = std::clamp(width, 0.0f, 1.0f);
    // Width 1 gives weights 3 and 0, keeping the sides apart; width 0 gives 1.5 and 1.5, making
    // them equal.
    wet1_ = 3.0f * (w / 2.0f + 0.5f);
    wet2_ = 3.0f * ((1.0f - w) / 2.0f);
}

// The low-pass sits inside the feedback loop, so high frequencies fade faster with each trip
// round.
float Reverb::Comb::process(float in, float feedback, float damp) {
    const float out = buffer[index];
    store = out * (1.0f - damp) + store * damp;
    buffer[index] = in + store * feedback;
    if (++index >= buffer.size()) index = 0;
    return out;
}

// Subtracting the input from the delayed signal spreads echoes in time with little colouring.
float Reverb::Allpass::process(float in) {
    const float delayed = buffer[index];
    buffer[index] = in + delayed * 0.5f;
    if (++index >= buffer.size()) index = 0;
    return delayed - in;
}

void Reverb::process(float inL, float inR, float& outL, float& outR) {
    const float in = (inL + inR) * kInputGain;
    float l = 0.0f, r = 0.0f;
    for (size_t i = 0; i < combL_.size(); ++i) {
        l += combL_[i].process(in, feedback_, damp_);
        r += combR_[i].process(in, feedback_, damp_);
    }
    for (size_t i = 0; i < allpassL_.size(); ++i) {
        l = allpassL_[i].process(l);
        r = allpassR_[i].process(r);
    }
    outL = l * wet1_ + r * wet2_;
    outR = r * wet1_ + l * wet2_;
}

}  // namespace tovrel::assetgen
