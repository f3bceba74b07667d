/*
 * Edits sample buffers in place: offset removal, edge fades and level shaping. The steps keep no
 * state between calls, so callers choose the order; peak normalisation belongs after whatever else
 * alters the level.
 */
#include "tools/assetgen/Mastering.h"

#include <algorithm>
#include <cmath>

namespace tovrel::assetgen::mastering {

// A one-pole high-pass whose r sets how slowly it forgets: 30 Hz at 44100 Hz gives about 0.9957.
void removeDc(std::vector<float>& channel, float sampleRate, float cutoffHz) {
    const float r = std::exp(-6.2831853f * cutoffHz / sampleRate);
    auto pass = [r](auto begin, auto end) {
        float x1 = 0.0f, y1 = 0.0f;
        for (auto it = begin; it != end; ++it) {
            const float y = *it - x1 + r * y1;
            x1 = *it;
            y1 = y;
            *it = y;
        }
    };
    pass(channel.begin(), channel.end());
    // Running over reversed iterators cancels the first pass's phase shift and applies its
    // attenuation a second time.
    pass(channel.rbegin(), channel.rend());
}

void fadeIn(std::vector<float>& channel, float sampleRate, float seconds) {
    const auto n = std::min(channel.size(), static_cast<size_t>(seconds * sampleRate));
    for (size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        channel[i] *= 0.5f - 0.5f * std::cos(3.14159265f * x);
    }
}

void fadeOut(std::vector<float>& channel, float sampleRate, float seconds) {
    const auto n = std::min(channel.size(), static_cast<size_t>(seconds * sampleRate));
    const size_t start = channel.size() - n;
    for (size_t i = 0; i < n; ++i) {
        // Counting from i + 1 makes x reach 1 on the last sample, so the clip ends at zero. fadeIn
        // starts at 0 for the same reason.
        const float x = static_cast<float>(i + 1) / static_cast<float>(n);
        channel[start + i] *= 0.5f + 0.5f * std::cos(3.14159265f * x);
    }
}

void softClip(std::vector<float>& channel, float drive) {
    // Dividing by tanh(drive) keeps an input of 1 at 1; drive must not be zero.
    const float norm = 1.0f / std::tanh(drive);
    for (float& s : channel) s = std::tanh(s * drive) * norm;
}

void limitPeaks(std::vector<float>& samples, float threshold, float ceiling) {
    const float room = ceiling - threshold;
    if (room <= 0.0f) return;
    for (float& s : samples) {
        const float a = std::fabs(s);
        if (a <= threshold) continue;
        // The curve leaves the threshold with slope 1, so there is no kink. With threshold 0.8 and
        // ceiling 1.0, a sample of 1.0 becomes about 0.952.
        s = std::copysign(threshold + room * std::tanh((a - threshold) / room), s);
    }
}

void normalizePeak(Clip& clip, float targetPeak) {
    const float p = clip.peak();
    // Silence has no peak to scale from and stays unchanged.
    if (p <= 0.0f) return;
    const float gain = targetPeak / p;
    for (float& s : clip.samples) s *= gain;
}

}  // namespace tovrel::assetgen::mastering
