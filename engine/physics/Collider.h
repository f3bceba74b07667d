#pragma once
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace tovrel {

class Rigidbody;
namespace physics_detail {
struct ColliderState;
}

// How a surface slides and bounces. Two touching surfaces use the mean of their values.
struct PhysicsMaterial {
    float friction = 0.6f;    // 0 (ice) and up
    float bounciness = 0.0f;  // 0 (no bounce) to 1 (elastic)
    bool operator==(const PhysicsMaterial&) const = default;
};

enum class ColliderShape { Sphere, Box, Capsule, Mesh };

// The largest size (metres, before the object's scale) content may give a collider.
constexpr double kMaxColliderSize = 1e4;

// World-space axis-aligned box of a collider.
struct Aabb {
    Vec3 min{0};
    Vec3 max{0};
    // Faces included.
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

// Base of every collider. A collider follows its object's world transform and scale. It belongs to
// the nearest Rigidbody on its object or a parent; without one it is static.
class Collider : public Component {
public:
    bool isTrigger = false;
    PhysicsMaterial material;

    virtual ColliderShape shape() const = 0;
    // The point of the collider closest to `point` (world space); `point` itself when it lies inside.
    // A non-convex mesh has no inside: its nearest surface point is returned.
    virtual Vec3 closestPoint(const Vec3& point) const = 0;
    // World bounds of the collider at its object's present transform.
    virtual Aabb bounds() const = 0;

    // The body this collider moves with, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    int layer() const;

    void onCreate() override;
    void onDestroy() override;

    // Called by the physics world.
    physics_detail::ColliderState* physicsState() const { return state_; }
    void setPhysicsState(physics_detail::ColliderState* s) { state_ = s; }

protected:
    // The fields every collider shares; subclasses call this first in describe().
    void describeCommon(Describer& d);

private:
    physics_detail::ColliderState* state_ = nullptr;
};

}  // namespace tovrel
