/*
 * Swings the claw around the pivot at a steady rate once the sphere has dropped below a set
 * height.
 */
#include "game/levels/SwingingClaw.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void SwingingClaw::describe(Describer& d) {
    d.field("pivot", pivot);
    d.field("claw", claw);
    d.field("sphere", sphere);
}

void SwingingClaw::onFrame() {
    // The start is latched: the claw keeps turning even if the sphere climbs back or is gone.
    if (!started) {
        if (!sphere || sphere->transform().position().y >= START_HEIGHT) return;
        started = true;
    }
    if (!claw || !pivot) return;
    claw->transform().rotateAround(pivot->transform().position(), kForward,
                                   SWING_SPEED * engine().time().deltaTime());
}
