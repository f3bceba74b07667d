#pragma once
#include "engine/physics/Collider.h"

namespace tovrel {

// A cylinder with half-ball ends along one local axis.
class CapsuleCollider final : public Collider {
    TOVREL_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;  // metres, before scale
    float height = 2.0f;  // metres end to end including the caps, before scale
    int direction = 1;    // local axis: 0 = x, 1 = y, 2 = z
    Vec3 center{0};

    ColliderShape shape() const override { return ColliderShape::Capsule; }
    Vec3 closestPoint(const Vec3& point) const override;
    Aabb bounds() const override;
    void describe(Describer& d) override;

    Vec3 worldCenter() const;
    float worldRadius() const;
    // Distance between the centres of the two caps, scaled (0 for a ball).
    float worldSegmentLength() const;
    Vec3 worldAxis() const;  // unit vector
};

}  // namespace tovrel
