#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace tovrel {

Limiter::Limiter(float sampleRate, float releaseSeconds)
    : release_(std::exp(-1.0f / std::max(1.0f, sampleRate * releaseSeconds))) {}

void Limiter::process(float* samples, std::size_t frames, int channels) {
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * static_cast<std::size_t>(channels);
        float peak = 0;
        for (int c = 0; c < channels; ++c) {
            // A sound that is not a number would stay so for good; it leaves as silence.
            if (!std::isfinite(frame[c])) frame[c] = 0;
            peak = std::max(peak, std::abs(frame[c]));
        }
        // The envelope never lies below this frame's peak, so the gain below holds it under the ceiling.
        envelope_ = std::max(peak, envelope_ * release_);
        gain_ = envelope_ > kCeiling ? kCeiling / envelope_ : 1.0f;
        for (int c = 0; c < channels; ++c) frame[c] = std::clamp(frame[c] * gain_, -kCeiling, kCeiling);
    }
}

}  // namespace tovrel
