#pragma once
#include "engine/physics/Collider.h"

namespace tovrel {

// A ball. Scaled by the largest absolute axis of the object's world scale.
class SphereCollider final : public Collider {
    TOVREL_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;  // metres, before scale
    Vec3 center{0};       // local offset, before scale

    ColliderShape shape() const override { return ColliderShape::Sphere; }
    Vec3 closestPoint(const Vec3& point) const override;
    Aabb bounds() const override;
    void describe(Describer& d) override;

    Vec3 worldCenter() const;
    float worldRadius() const;
};

}  // namespace tovrel
