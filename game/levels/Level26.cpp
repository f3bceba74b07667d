/*
 * Slides the obstacles object against its own x axis, at a frame-rate independent speed.
 */
#include "game/levels/Level26.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void Level26::describe(Describer& d) { d.field("obstacles", obstacles); }

void Level26::onFrame() {
    if (obstacles) obstacles->transform().translate(Vec3(-SPEED * engine().time().deltaTime(), 0, 0), Space::Self);
}
