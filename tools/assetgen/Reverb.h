#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace tovrel::assetgen {

// A stereo comb-and-allpass room: the "glow" around pads and bells.
class Reverb {
public:
    // roomSize and damping in [0, 1]; width 0 is mono, 1 full stereo.
    Reverb(float sampleRate, float roomSize, float damping, float width);

    void process(float inL, float inR, float& outL, float& outR);

private:
    struct Comb {
        std::vector<float> buffer;
        size_t index = 0;
        float store = 0.0f;
        float process(float in, float feedback, float damp);
    };
    struct Allpass {
        std::vector<float> buffer;
        size_t index = 0;
        float process(float in);
    };

    std::array<Comb, 8> combL_, combR_;
    std::array<Allpass, 4> allpassL_, allpassR_;
    float feedback_;
    float damp_;
    float wet1_, wet2_;
};

}  // namespace tovrel::assetgen
