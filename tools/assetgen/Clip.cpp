/*
 * Measures clips and builds them from separate channels. The peak, RMS and mean run over the
 * interleaved samples as one list, while the windowed mean walks each channel separately.
 */
#include "tools/assetgen/Clip.h"

#include <algorithm>
#include <cmath>

namespace tovrel::assetgen {

float Clip::peak() const {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

// Accumulates in double so that long clips do not lose small terms to float rounding. An empty
// clip counts as silence.
double Clip::rms() const {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double Clip::mean() const {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += s;
    return sum / static_cast<double>(samples.size());
}

// Keeps a running sum instead of adding up each window again. With a window of 3 frames, the first
// result comes at i = 2; at i = 3 frame 0 drops out, leaving frames 1 to 3. A window longer than
// the clip falls back to the mean of the whole clip.
double Clip::worstWindowMean(double windowSeconds) const {
    const size_t n = frames();
    const auto window = std::max<size_t>(1, static_cast<size_t>(windowSeconds * sampleRate));
    if (n == 0 || window > n) return std::fabs(mean());
    double worst = 0.0;
    for (int c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            sum += samples[i * channels + c];
            if (i >= window) sum -= samples[(i - window) * channels + c];
            if (i + 1 >= window) worst = std::max(worst, std::fabs(sum / static_cast<double>(window)));
        }
    }
    return worst;
}

// If the lengths differ, the surplus of the longer channel is dropped.
Clip makeStereo(int sampleRate, const std::vector<float>& left, const std::vector<float>& right) {
    Clip clip;
    clip.sampleRate = sampleRate;
    clip.channels = 2;
    const size_t n = std::min(left.size(), right.size());
    clip.samples.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        clip.samples[2 * i] = left[i];
        clip.samples[2 * i + 1] = right[i];
    }
    return clip;
}

Clip makeMono(int sampleRate, std::vector<float> samples) {
    Clip clip;
    clip.sampleRate = sampleRate;
    clip.channels = 1;
    clip.samples = std::move(samples);
    return clip;
}

}  // namespace tovrel::assetgen
