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

private:
    // The box in the world as last worked out, kept while the world matrix (by its stamp), the
    // size and the centre stay bit for bit: the nearby queries ask again and again of boxes that
    // never move.
    struct WorldBox {
        uint64_t stamp = 0;  // 0: none yet
        Vec3 size{0};
        Vec3 center{0};
        Vec3 worldCenter{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 halfExtents{0};
    };
    const WorldBox& worldBox() const;
    mutable WorldBox box_;
};

}  // namespace tovrel
