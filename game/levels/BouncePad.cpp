/*
 * Launches the sphere once per landing: a launch clears armed, and a step with the sphere off the
 * top sets it again.
 */
#include "game/levels/BouncePad.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Object.h"

using namespace tovrel;

void BouncePad::describe(Describer& d) {
    SurfacePiece::describe(d);
    d.field("launchSpeed", launchSpeed);
}

void BouncePad::onPhysicsStep() {
    if (!sphereOnTop(0.1f)) {
        armed = true;
        return;
    }
    auto* body = sphere ? sphere->getComponent<Rigidbody>() : nullptr;
    if (!armed || !body) return;
    const Vec3 up = object().transform().rotation() * Vec3(0, 1, 0);
    const Vec3 v = body->velocity();
    // Adds only what the upward speed lacks: falling at 4 with launchSpeed 9, the sphere gains 13
    // and leaves at 9.
    body->setVelocity(v + up * (launchSpeed - glm::dot(v, up)));
    armed = false;
    ++launches_;
}
