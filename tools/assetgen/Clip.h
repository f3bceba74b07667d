#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tovrel::assetgen {

// Rendered audio: interleaved float samples, nominally in [-1, 1].
struct Clip {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
    float peak() const;
    double rms() const;
    // Mean of all samples: a clip that is not centred on zero wastes headroom and thumps on start.
    double mean() const;
    // Largest mean over any window of the given length, per channel (catches a local offset that averages out).
    double worstWindowMean(double windowSeconds) const;
};

// Interleaves two equally long channels into a stereo clip.
Clip makeStereo(int sampleRate, const std::vector<float>& left, const std::vector<float>& right);
Clip makeMono(int sampleRate, std::vector<float> samples);

}  // namespace tovrel::assetgen
