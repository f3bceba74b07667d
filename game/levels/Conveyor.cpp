/*
 * Each physics step closes part of the gap between the sphere's speed along the belt and the
 * belt's own.
 */
#include "game/levels/Conveyor.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

void Conveyor::describe(Describer& d) {
    SurfacePiece::describe(d);
    d.field("speed", speed);
    d.field("grip", grip);
}

void Conveyor::onPhysicsStep() {
    if (!sphereOnTop()) return;
    auto* body = sphere->getComponent<Rigidbody>();
    if (!body) return;
    const Vec3 along = object().transform().rotation() * Vec3(1, 0, 0);
    const Vec3 v = body->velocity();
    const float now = glm::dot(v, along);
    // At grip 3 a step of 0.02 s closes 0.06 of the gap; the cap at 1 keeps a long step from
    // overshooting.
    const float pull = std::min(1.0f, grip * engine().time().deltaTime());
    body->setVelocity(v + along * ((speed - now) * pull));
}
