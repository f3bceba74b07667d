/*
 * Speeds the sphere up along the box's up axis in each physics step that finds its centre inside.
 */
#include "game/levels/Wind.h"

#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

using namespace tovrel;

void Wind::describe(Describer& d) {
    SurfacePiece::describe(d);
    d.field("strength", strength);
}

bool Wind::sphereInside() const {
    if (!sphere) return false;
    const Transform& t = object().transform();
    const Vec3 local = glm::inverse(t.rotation()) * (sphere->transform().position() - t.position());
    const Vec3 half = t.lossyScale() * 0.5f;
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

void Wind::onPhysicsStep() {
    // A missing sphere also counts as outside, so the pointer can be used below.
    if (!sphereInside()) return;
    auto* body = sphere->getComponent<Rigidbody>();
    if (!body) return;
    const Vec3 up = object().transform().rotation() * Vec3(0, 1, 0);
    // The velocity is changed directly, so mass plays no part: radius 0.5 gets 12 / 0.5 = 24,
    // which over a 0.02 s step adds 0.48.
    body->setVelocity(body->velocity() + up * (pushOn(sphereRadius()) * engine().time().deltaTime()));
}
