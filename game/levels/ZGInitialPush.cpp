/*
 * Sets the sphere's velocity once at the start, replacing whatever it had rather than adding to
 * it; without a body it only logs.
 */
#include "game/levels/ZGInitialPush.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

void ZGInitialPush::describe(Describer& d) { d.field("sphere", sphere); }

void ZGInitialPush::onStart() {
    Rigidbody* body = sphere ? sphere->getComponent<Rigidbody>() : nullptr;
    if (!body) {
        log::info("ZGInitialPush: the sphere has no rigid body to push");
        return;
    }
    body->setVelocity(PUSH);
}
