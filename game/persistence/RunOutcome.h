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

    // Kept with the other shared state (game/persistence/SharedState.h).
    static RunOutcome& last();
    static void reset();
};
