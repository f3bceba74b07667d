#pragma once
#include <cstdint>

namespace tovrel::assetgen {

// PCG32: our own generator so the output bytes never depend on a standard library's distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) {
        next();
        state_ += seed;
        next();
    }

    uint32_t next() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [-1, 1): white noise.
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    // Uniform whole number in [0, n).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(float p) { return uniform() < p; }

private:
    uint64_t state_ = 0;
};

}  // namespace tovrel::assetgen
