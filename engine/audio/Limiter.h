#pragma once
#include <cstddef>

namespace tovrel {

// The master limiter after the mix: a peak follower that holds the output at or below the ceiling.
// It reacts within the sample (no look-ahead, so nothing is delayed) and lets go over `release`.
// The mix before it is unclamped floats, so stacked sounds are turned down instead of clipped.
class Limiter {
public:
    static constexpr float kCeiling = 0.944f;  // -0.5 dBFS
    explicit Limiter(float sampleRate = 44100, float releaseSeconds = 0.08f);

    // Interleaved frames of `channels` samples, in place; the channels share one gain.
    void process(float* samples, std::size_t frames, int channels);
    float gain() const { return gain_; }

private:
    float release_;
    float envelope_ = 0;
    float gain_ = 1;
};

}  // namespace tovrel
