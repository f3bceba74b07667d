#pragma once
#include <cstdint>

// The paged level selector. For now only the number of numbered levels.
class LevelSelector {
public:
    static const std::int32_t numberOfLevels = 30;
};
