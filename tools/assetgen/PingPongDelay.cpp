/*
 * Feeds a mono input into the left delay line, then passes filtered echoes across to the other
 * side, so repeats alternate. Both lines share one index and must stay equally long.
 */
#include "tools/assetgen/PingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace tovrel::assetgen {

PingPongDelay::PingPongDelay(float sampleRate, float delaySeconds, float feedback, float toneHz)
    : feedback_(std::clamp(feedback, 0.0f, 0.95f)),
      toneCoeff_(1.0f - std::exp(-6.2831853f * toneHz / sampleRate)) {
    // At least one sample, so the index is valid.
    const auto n = static_cast<size_t>(std::max(1.0f, delaySeconds * sampleRate));
    left_.assign(n, 0.0f);
    right_.assign(n, 0.0f);
}

void PingPongDelay::process(float in, float& outL, float& outR) {
    // Read before the writes below, which replace this oldest slot.
    const float dl = left_[index_];
    const float dr = right_[index_];
    lowL_ += toneCoeff_ * (dl - lowL_);
    lowR_ += toneCoeff_ * (dr - lowR_);
    left_[index_] = in + lowR_ * feedback_;
    right_[index_] = lowL_ * feedback_;
    if (++index_ >= left_.size()) index_ = 0;
    outL = lowL_;
    outR = lowR_;
}

}  // namespace tovrel::assetgen
