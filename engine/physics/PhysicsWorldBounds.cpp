// The world's bounds: a body that leaves them can meet nothing any more, so it is taken out.
#include <algorithm>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace tovrel {

using namespace physics_detail;

std::optional<Aabb> PhysicsWorld::collidersBox() const {
    std::optional<Aabb> box;
    for (const auto& cs : impl_->colliders) {
        const Collider& c = *cs->collider;
        if (!c.isActiveAndEnabled() || c.destroyPending()) continue;
        const Aabb b = c.bounds();
        if (!box) {
            box = b;
            continue;
        }
        box->min = glm::min(box->min, b.min);
        box->max = glm::max(box->max, b.max);
    }
    return box;
}

void PhysicsWorld::retireBodiesOutsideBounds() {
    if (!bounds_) return;
    for (auto& bp : impl_->bodies) {
        const BodyState& b = *bp;
        if (!b.inWorld || b.kinematicInWorld || b.rb->staysOutsideBounds) continue;
        // Switched off at once: the object is not walked here, and the next sync takes it out.
        if (!bounds_->contains(b.rb->transform().position())) b.rb->object().setActive(false);
    }
}

}  // namespace tovrel
