#pragma once
#include "game/levels/TravellingObstacles.h"

// A wall of obstacles travelling towards world -x at 25 units per second, whatever its rotation.
class ZGTravellingWalls : public TravellingObstacles {
    TOVREL_COMPONENT(ZGTravellingWalls)
public:
    static constexpr float SPEED = 25;  // units per second

    ZGTravellingWalls() : TravellingObstacles(SPEED, tovrel::Space::World) {}
};
