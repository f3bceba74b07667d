#pragma once
#include "engine/physics/Collider.h"

namespace tovrel {

// A box aligned with its object's axes.
class BoxCollider final : public Collider {
    TOVREL_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};  // full edge lengths in metres, before scale
    Vec3 center{0};      // local offset, before scale

    ColliderShape shape() const override { return ColliderShape::Box; }
    Vec3 closestPoint(const Vec3& point) const override;
    Aabb bounds() const override;
    void describe(Describer& d) override;

    Vec3 worldCenter() const;
    Vec3 worldHalfExtents() const;
};

}  // namespace tovrel
