/*
 * Answers closest-point and bounds queries for a box that may be turned and scaled, both from one
 * cached world-space copy. That copy is refreshed on the next query after the transform's stamp,
 * the size or the centre changes. Code that edits the public fields therefore need not notify the
 * collider.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/math/Bits.h"
#include "engine/physics/detail/Geometry.h"
#include "engine/scene/Object.h"

namespace tovrel {

using namespace physics_detail;

Vec3 BoxCollider::worldCenter() const {
    return center == Vec3(0) ? transform().position() : transform().transformPoint(center);
}

Vec3 BoxCollider::worldHalfExtents() const {
    // The absolute value keeps mirrored scales positive (size 2 at scale -3 gives 3), and the
    // minimum keeps a flat box from having zero thickness.
    return glm::max(glm::abs(size * transform().lossyScale()) * 0.5f, Vec3(kMinExtent));
}

const BoxCollider::WorldBox& BoxCollider::worldBox() const {
    const uint64_t stamp = transform().worldStamp();
    if (box_.stamp == stamp && sameBits(box_.size, size) && sameBits(box_.center, center)) return box_;
    box_.worldCenter = worldCenter();
    box_.rotation = transform().rotation();
    box_.halfExtents = worldHalfExtents();
    box_.size = size;
    box_.center = center;
    box_.stamp = stamp;
    return box_;
}

Vec3 BoxCollider::closestPoint(const Vec3& point) const {
    const WorldBox& b = worldBox();
    return closestOnBox(point, b.worldCenter, b.rotation, b.halfExtents);
}

Aabb BoxCollider::bounds() const {
    const WorldBox& b = worldBox();
    const Vec3 c = b.worldCenter;
    glm::mat3 r = glm::mat3_cast(b.rotation);
    const Vec3 he = b.halfExtents;
    Vec3 ext{0};
    // Sums each turned axis's reach: a unit cube turned 45 degrees about y reaches 0.707 along x.
    for (int axis = 0; axis < 3; ++axis) ext += glm::abs(r[axis]) * he[axis];
    return {c - ext, c + ext};
}

void BoxCollider::describe(Describer& d) {
    describeCommon(d);
    d.field("size", size, range(0, kMaxColliderSize));
    d.field("center", center, range(-Transform::kMaxCoordinate, Transform::kMaxCoordinate));
}

}  // namespace tovrel
