/*
 * Ties a collider's lifetime to the physics world: creation registers it, destruction removes it,
 * and state_ marks whether the world holds a record for it.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsState.h"
#include "engine/scene/Engine.h"

namespace tovrel {

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object and climbs, so the nearest body wins over one further
    // up.
    for (Object* o = objectPtr(); o; o = o->parent())
        if (auto* rb = o->getComponent<Rigidbody>()) return rb;
    return nullptr;
}

int Collider::layer() const { return objectPtr() ? object().layer : 0; }

void Collider::onCreate() {
    if (auto* world = PhysicsWorld::of(engine())) world->addCollider(*this);
}

void Collider::onDestroy() {
    // Without a state there is nothing to remove, so a repeated call does no harm.
    if (!state_) return;
    if (auto* world = PhysicsWorld::of(engine())) world->removeCollider(*this);
    state_ = nullptr;
}

void Collider::describeCommon(Describer& d) {
    d.field("isTrigger", isTrigger);
    d.field("friction", material.friction, range(0, 1e6));
    d.field("bounciness", material.bounciness, range(0, 1));
}

}  // namespace tovrel
