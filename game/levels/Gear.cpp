/*
 * Spins an object in its own space, converting radians to degrees for rotate().
 */
#include "game/levels/Gear.h"

#include "engine/scene/Object.h"

void turnGear(const tovrel::Handle<tovrel::Object>& gear, float radians) {
    if (gear) gear->transform().rotate(tovrel::kForward, glm::degrees(radians), tovrel::Space::Self);
}
