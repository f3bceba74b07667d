/*
 * Gives the sphere its starting velocity a single time, overwriting any earlier one; a missing
 * sphere or body is logged and otherwise ignored.
 */
#include "game/levels/ZGLevel16.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

void ZGLevel16::describe(Describer& d) { d.field("sphere", sphere); }

void ZGLevel16::onStart() {
    Rigidbody* body = sphere ? sphere->getComponent<Rigidbody>() : nullptr;
    if (!body) {
        log::info("ZGLevel16: the sphere has no rigid body to push");
        return;
    }
    body->setVelocity(PUSH);
}
