#pragma once
#include <cstdint>
#include <random>

namespace tovrel {

// One sequence of draws. Both ends of every range are included.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 0x7041'e11ULL) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Uniform float in [a, b].
    float range(float a, float b);
    // Uniform whole number in [a, b].
    int rangeInt(int a, int b);
    // Uniform in [0, 1].
    float value();
    // True when a uniform value in [0, 1] is below the chance.
    bool chance(float p);

private:
    std::mt19937_64 engine_;
};

// What a draw is for. Only the level stream shapes what the sphere meets; the others are looks
// and sound, and drawing from them never moves the level's world.
enum class RandomPurpose { Level, Music, Menu, Scenery, Particles, Shake, Count };

// The game's random streams, one per purpose, all derived from the run's seed.
class Random {
public:
    // The run's seed: every stream starts again from it.
    static void seed(uint64_t runSeed);
    static uint64_t runSeed();
    // A level begins: its stream starts again from (run seed, level, attempt), so the same level
    // and attempt meet the same world whatever was drawn before.
    static void startLevel(int32_t levelNumber, uint32_t attempt = 0);
    static RandomStream& level() { return of(RandomPurpose::Level); }
    static RandomStream& of(RandomPurpose purpose);
    // The seed a stream starts from; exposed so tests and tools can tell streams apart.
    static uint64_t derivedSeed(uint64_t runSeed, uint64_t a, uint64_t b = 0, uint64_t c = 0);
};

}  // namespace tovrel
