/*
 * Turns one run seed into a separate Mersenne Twister sequence per purpose, all held in a single
 * static built on first use. Seeding the run restarts them all, while startLevel restarts the
 * level stream alone. Seed the run first, because a later seed replaces the level's start.
 */
#include "engine/math/Random.h"

#include <array>

namespace tovrel {

float RandomStream::value() {
    // 24 bits map exactly onto floats, and dividing by 2^24 - 1 makes 1 reachable.
    uint64_t bits = engine_() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float RandomStream::range(float a, float b) { return a + (b - a) * value(); }

int RandomStream::rangeInt(int a, int b) {
    if (b < a) std::swap(a, b);
    // Widened to 64 bits so the full int range, a span of 2^32, does not overflow; -2 to 3 gives
    // 6, so offsets 0 to 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    return static_cast<int>(a + static_cast<int64_t>(engine_() % span));
}

// Uses one draw whatever p is, so changing a chance does not shift later draws.
bool RandomStream::chance(float p) { return value() < p; }

namespace {

constexpr uint64_t kDefaultRunSeed = 1;
constexpr size_t kStreams = static_cast<size_t>(RandomPurpose::Count);

uint64_t splitmix(uint64_t x) {
    x += 0x9E37'79B9'7F4A'7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D0'49BB'1331'11EBULL;
    return x ^ (x >> 31);
}

struct Streams {
    uint64_t runSeed = kDefaultRunSeed;
    std::array<RandomStream, kStreams> streams;
    Streams() { reseedAll(); }
    void reseedAll() {
        for (size_t i = 0; i < kStreams; ++i) streams[i].seed(Random::derivedSeed(runSeed, 1000 + i));
    }
};

Streams& all() {
    static Streams s;
    return s;
}

}  // namespace

uint64_t Random::derivedSeed(uint64_t runSeed, uint64_t a, uint64_t b, uint64_t c) {
    // Mixing between the xors makes argument order count: (1, 2) and (2, 1) would otherwise
    // collide.
    return splitmix(splitmix(splitmix(splitmix(runSeed) ^ a) ^ b) ^ c);
}

void Random::seed(uint64_t s) {
    all().runSeed = s;
    all().reseedAll();
}

uint64_t Random::runSeed() { return all().runSeed; }

void Random::startLevel(int32_t levelNumber, uint32_t attempt) {
    // The level number as its 32 bits, so negative free-play numbers stay apart from the rest.
    level().seed(derivedSeed(all().runSeed, static_cast<uint32_t>(levelNumber), attempt));
}

RandomStream& Random::of(RandomPurpose purpose) { return all().streams[static_cast<size_t>(purpose)]; }

}  // namespace tovrel
