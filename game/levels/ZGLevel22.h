#pragma once
#include "game/levels/TravellingObstacles.h"

// A wall of obstacles travelling towards world -x at 25 units per second, whatever its rotation.
class ZGLevel22 : public TravellingObstacles {
    TOVREL_COMPONENT(ZGLevel22)
public:
    static constexpr float SPEED = 25;  // units per second

    ZGLevel22() : TravellingObstacles(SPEED, tovrel::Space::World) {}
};
