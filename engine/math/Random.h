#pragma once
#include <cstdint>
#include <random>

namespace tovrel {

// The game's one random source. Both ends of every range are included.
class Random {
public:
    static void seed(uint64_t s);
    // Uniform float in [a, b].
    static float range(float a, float b);
    // Uniform whole number in [a, b].
    static int rangeInt(int a, int b);
    // Uniform in [0, 1].
    static float value();
    // True when a uniform value in [0, 1] is below the chance.
    static bool chance(float p);

private:
    static std::mt19937_64& engine();
};

}  // namespace tovrel
