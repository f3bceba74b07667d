#pragma once
#include <cstddef>
#include <vector>

namespace tovrel::assetgen {

// Echoes that bounce left and right, darkening on every repeat so they sit behind the dry notes.
class PingPongDelay {
public:
    PingPongDelay(float sampleRate, float delaySeconds, float feedback, float toneHz);

    void process(float in, float& outL, float& outR);

private:
    std::vector<float> left_, right_;
    size_t index_ = 0;
    float feedback_;
    float toneCoeff_;
    float lowL_ = 0.0f, lowR_ = 0.0f;
};

}  // namespace tovrel::assetgen
