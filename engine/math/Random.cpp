/*
 * Draws every number from one shared Mersenne Twister, so each call moves the sequence on for all
 * users. The seed is fixed, so runs repeat until seed is called.
 */
#include "engine/math/Random.h"

namespace tovrel {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 e(0x7041'e11ULL);
    return e;
}

void Random::seed(uint64_t s) { engine().seed(s); }

float Random::value() {
    // 24 bits map exactly onto floats, and dividing by 2^24 - 1 makes 1 reachable.
    uint64_t bits = engine()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::range(float a, float b) { return a + (b - a) * value(); }

int Random::rangeInt(int a, int b) {
    if (b < a) std::swap(a, b);
    // Widened to 64 bits because the full int range spans 2^32 values.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    return static_cast<int>(a + static_cast<int64_t>(engine()() % span));
}

bool Random::chance(float p) { return value() < p; }

}  // namespace tovrel
