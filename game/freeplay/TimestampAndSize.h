#pragma once
#include <cstdint>

// One planned size change of the river: the moment and the size step the sphere should take.
struct TimestampAndSize {
    TimestampAndSize() : TimestampAndSize(0, 0) {}
    TimestampAndSize(float timeStamp, std::int32_t size) : timeStamp(timeStamp), size(size) {}

    float timeStamp;    // seconds of level time
    std::int32_t size;  // size step, 0 to 4

    bool operator==(const TimestampAndSize&) const = default;
};
