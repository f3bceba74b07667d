#pragma once
#include <cstdint>

// What the last level end handed to the summary; headless runs and tools report it.
struct RunOutcome {
    bool ended = false;
    bool completed = false;
    std::int32_t level = 0;
    float score = 0;
    bool scoreIsTime = false;
    // Frame in which the level ended (Engine::frameCount).
    std::uint64_t frame = 0;

    static RunOutcome& last() {
        static RunOutcome o;
        return o;
    }
    static void reset() { last() = RunOutcome{}; }
};
