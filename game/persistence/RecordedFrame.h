#pragma once
#include <cstddef>
#include <vector>

// One sample of a run: where the sphere was at a chronometer time.
struct RecordedFrame {
    float timeStamp = 0.0f;  // seconds on the chronometer
    float x = 0.0f;          // world position
    float y = 0.0f;
};

// A run as samples, oldest first, time stamps never decreasing.
using Recording = std::vector<RecordedFrame>;

// Five minutes of samples: the most a run records and a stored best run is read back with.
constexpr std::size_t MAX_RECORDING_FRAMES = 3000;
