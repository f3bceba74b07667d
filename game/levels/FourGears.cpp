/*
 * Turns four gears each frame by one shared angle scaled by frame time, with gear4 opposed to the
 * rest.
 */
#include "game/levels/FourGears.h"

#include "engine/scene/Engine.h"
#include "game/levels/Gear.h"

using namespace tovrel;

void FourGears::describe(Describer& d) {
    d.field("gear1", gear1);
    d.field("gear2", gear2);
    d.field("gear3", gear3);
    d.field("gear4", gear4);
}

void FourGears::onFrame() {
    // In radians: 0.01 * 20 gives 0.2 per second, about 11.5 degrees; gear4 gets 0.3.
    const float step = 0.01f * speed * engine().time().deltaTime();
    turnGear(gear1, -step);
    turnGear(gear2, -step);
    turnGear(gear3, -step);
    turnGear(gear4, 1.5f * step);
}
