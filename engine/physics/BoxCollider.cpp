/*
 * Derives the box's world centre, half extents and bounds from the object's current transform on
 * each call, so nothing cached can go stale.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/detail/Geometry.h"
#include "engine/scene/Object.h"

namespace tovrel {

using namespace physics_detail;

Vec3 BoxCollider::worldCenter() const {
    return center == Vec3(0) ? transform().position() : transform().transformPoint(center);
}

Vec3 BoxCollider::worldHalfExtents() const {
    // The absolute value handles mirrored (negative) scale, and the minimum keeps a flattened box
    // from losing its thickness.
    return glm::max(glm::abs(size * transform().lossyScale()) * 0.5f, Vec3(kMinExtent));
}

Vec3 BoxCollider::closestPoint(const Vec3& point) const {
    return closestOnBox(point, worldCenter(), transform().rotation(), worldHalfExtents());
}

Aabb BoxCollider::bounds() const {
    Vec3 c = worldCenter();
    glm::mat3 r = glm::mat3_cast(transform().rotation());
    Vec3 he = worldHalfExtents();
    Vec3 ext{0};
    // Column r[axis] is a local axis in world space. A square with half extents of 1 turned 45
    // degrees reaches 0.707 + 0.707 = 1.414.
    for (int axis = 0; axis < 3; ++axis) ext += glm::abs(r[axis]) * he[axis];
    return {c - ext, c + ext};
}

void BoxCollider::describe(Describer& d) {
    describeCommon(d);
    d.field("size", size, range(0, kMaxColliderSize));
    d.field("center", center, range(-Transform::kMaxCoordinate, Transform::kMaxCoordinate));
}

}  // namespace tovrel
