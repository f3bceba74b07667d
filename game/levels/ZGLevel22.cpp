/*
 * Slides the obstacles along world -x by SPEED times frame time: a 0.02 s frame moves them 0.5
 * units.
 */
#include "game/levels/ZGLevel22.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void ZGLevel22::describe(Describer& d) { d.field("obstacles", obstacles); }

void ZGLevel22::onFrame() {
    if (obstacles) obstacles->transform().translate(Vec3(-SPEED * engine().time().deltaTime(), 0, 0), Space::World);
}
