/*
 * Shifts the wall each frame by speed times frame time along negative x, in the space chosen at
 * construction.
 */
#include "game/levels/TravellingObstacles.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void TravellingObstacles::describe(Describer& d) { d.field("obstacles", obstacles); }

void TravellingObstacles::onFrame() {
    if (obstacles) obstacles->transform().translate(Vec3(-speed_ * engine().time().deltaTime(), 0, 0), space_);
}
