#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"

namespace tovrel {

class Collider;
class Rigidbody;

struct ContactPoint {
    Vec3 point{0};         // world position, midway between the two surfaces
    Vec3 normal{0};        // unit normal, pointing from the other collider towards this one
    float separation = 0;  // metres; negative while the surfaces overlap
};

// A new contact between two colliders, delivered after the physics step in which they first touch.
// The pointers are valid only during the call.
struct Contact {
    Handle<Object> other;  // the object of the other collider
    Collider* otherCollider = nullptr;
    Collider* thisCollider = nullptr;
    Rigidbody* otherRigidbody = nullptr;  // the body the other collider belongs to, if any
    std::vector<ContactPoint> points;
    // Velocity of the other body minus velocity of this one, before the step resolved the contact
    // (metres per second); a static side counts as at rest.
    Vec3 relativeVelocity{0};
    // Sum of the impulses the contact applied to this side in the step (newton seconds).
    Vec3 impulse{0};
};

}  // namespace tovrel
