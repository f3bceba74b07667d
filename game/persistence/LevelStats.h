#pragma once
#include <cstdint>

// The result of one finished run, handed to Saver::SaveLevelStats.
struct LevelStats {
    std::int32_t level = 0;  // level number: 0..29 numbered, below 0 free play
    bool completed = false;  // the goal was reached
    float score = 0.0f;      // seconds for runs scored by time, otherwise the distance
};
