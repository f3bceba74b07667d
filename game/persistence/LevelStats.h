#pragma once
#include <cstdint>

// A level number of 0 or more is a numbered level (the campaign, shown as 1 to 30); below 0 a
// free-play level. The one place of that rule: the level catalogue, the store and the sphere ask here.
inline bool isNumberedLevel(std::int32_t level) { return level >= 0; }

// The result of one finished run, handed to Saver::SaveLevelStats.
struct LevelStats {
    std::int32_t level = 0;  // level number: 0..29 numbered, below 0 free play
    bool completed = false;  // the goal was reached
    float score = 0.0f;      // seconds for runs scored by time, otherwise the distance

    // A failed numbered run has no score to keep or show; a free-play run, which always ends
    // in a failure, keeps its score.
    bool keepsScore() const { return completed || !isNumberedLevel(level); }
    // Numbered levels keep the lowest time, free-play levels the highest score.
    bool beats(float best) const { return isNumberedLevel(level) ? score < best : score > best; }
};
