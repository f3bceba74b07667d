#pragma once
#include "game/levels/TravellingObstacles.h"

// A wall of obstacles travelling along its own x axis, against it, at 7 units per second.
class OncomingBars : public TravellingObstacles {
    TOVREL_COMPONENT(OncomingBars)
public:
    static constexpr float SPEED = 7;  // units per second

    OncomingBars() : TravellingObstacles(SPEED, tovrel::Space::Self) {}
};
