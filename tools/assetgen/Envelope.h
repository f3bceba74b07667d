#pragma once
#include <algorithm>
#include <cmath>

namespace tovrel::assetgen {

// Attack, exponential decay towards sustain, and a release that lands exactly on zero.
struct Envelope {
    float attack = 0.005f;   // seconds
    float decay = 0.2f;      // seconds, time constant
    float sustain = 1.0f;    // level 0..1
    float release = 0.1f;    // seconds

    float held(float t) const {
        if (t < 0.0f) return 0.0f;
        if (t < attack) {
            const float x = t / attack;
            return x * x * (3.0f - 2.0f * x);
        }
        return sustain + (1.0f - sustain) * std::exp(-(t - attack) / std::max(decay, 1e-4f));
    }

    // Level at time t of a note whose gate closes at gate seconds.
    float at(float t, float gate) const {
        if (t <= gate) return held(t);
        const float r = 1.0f - (t - gate) / std::max(release, 1e-4f);
        if (r <= 0.0f) return 0.0f;
        return held(gate) * r * r;
    }

    float length(float gate) const { return gate + release; }
};

}  // namespace tovrel::assetgen
