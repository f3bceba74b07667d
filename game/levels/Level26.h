#pragma once
#include "game/levels/TravellingObstacles.h"

// A wall of obstacles travelling along its own x axis, against it, at 7 units per second.
class Level26 : public TravellingObstacles {
    TOVREL_COMPONENT(Level26)
public:
    static constexpr float SPEED = 7;  // units per second

    Level26() : TravellingObstacles(SPEED, tovrel::Space::Self) {}
};
