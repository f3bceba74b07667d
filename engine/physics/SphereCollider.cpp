/*
 * Works out a ball's place and size in the world. closestPoint and bounds both start from
 * worldCenter and worldRadius, so they agree on the same ball.
 */
#include "engine/physics/SphereCollider.h"

#include <cmath>

#include "engine/physics/detail/Geometry.h"
#include "engine/scene/Object.h"

namespace tovrel {

using namespace physics_detail;

Vec3 SphereCollider::worldCenter() const {
    return center == Vec3(0) ? transform().position() : transform().transformPoint(center);
}

float SphereCollider::worldRadius() const {
    // The floor keeps the radius above zero even when the radius or the scale is 0.
    return std::max(std::fabs(radius) * maxAbs(transform().lossyScale()), kMinExtent);
}

Vec3 SphereCollider::closestPoint(const Vec3& point) const {
    Vec3 c = worldCenter();
    float r = worldRadius();
    Vec3 d = point - c;
    float len = glm::length(d);
    // Returning here also keeps a length of 0 out of the division below.
    if (len <= r) return point;
    return c + d * (r / len);
}

Aabb SphereCollider::bounds() const {
    Vec3 c = worldCenter();
    float r = worldRadius();
    return {c - Vec3(r), c + Vec3(r)};
}

void SphereCollider::describe(Describer& d) {
    describeCommon(d);
    d.field("radius", radius, range(0, kMaxColliderSize));
    d.field("center", center, range(-Transform::kMaxCoordinate, Transform::kMaxCoordinate));
}

}  // namespace tovrel
