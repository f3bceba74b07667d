/*
 * Splits a signal, one sample per call, into low, band and high parts; set must run before
 * process, since the initial zero coefficients leave low and band silent.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace tovrel::assetgen {

// Trapezoidal state-variable filter: stays stable under fast cutoff sweeps, which the plucks rely on.
class SvFilter {
public:
    struct Out {
        float low, band, high;
    };

    // Leaves the two integrator states alone, so the cutoff can move mid-sound. The 0.45 cap keeps
    // the tangent's angle short of a quarter turn, where the tangent blows up.
    void set(float cutoffHz, float q, float sampleRate) {
        const float fc = std::clamp(cutoffHz, 10.0f, sampleRate * 0.45f);
        const float g = std::tan(3.14159265f * fc / sampleRate);
        k_ = 1.0f / std::max(q, 0.05f);
        a1_ = 1.0f / (1.0f + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    Out process(float v0) {
        const float v3 = v0 - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        return {v2, v1, v0 - k_ * v1 - v2};
    }

private:
    float k_ = 1.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f;
};

}  // namespace tovrel::assetgen
