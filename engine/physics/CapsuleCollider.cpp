/*
 * Models the capsule as a segment swept by a radius: the world centre, axis and segment length
 * place the segment, and closestPoint and bounds both widen it by the radius. These values are
 * recomputed from the transform on each call.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/Geometry.h"
#include "engine/scene/Object.h"

namespace tovrel {

using namespace physics_detail;

namespace {
// Keeps an out-of-range direction from indexing past the three vector components.
int axisOf(int direction) { return std::clamp(direction, 0, 2); }
}  // namespace

Vec3 CapsuleCollider::worldCenter() const {
    return center == Vec3(0) ? transform().position() : transform().transformPoint(center);
}

float CapsuleCollider::worldRadius() const {
    Vec3 s = glm::abs(transform().lossyScale());
    int a = axisOf(direction);
    // The two axes across the capsule may be scaled differently; the larger one wins, so the
    // cross-section stays round.
    float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    return std::max(std::fabs(radius) * across, kMinExtent);
}

float CapsuleCollider::worldSegmentLength() const {
    float along = std::fabs(transform().lossyScale()[axisOf(direction)]);
    // Height includes both caps. With height 2 and radius 0.5 at scale 1 the segment is 1 long;
    // scaling only the cross axes by 3 makes the radius 1.5, and 2 - 3 is cut to 0, a ball.
    return std::max(std::fabs(height) * along - 2 * worldRadius(), 0.0f);
}

Vec3 CapsuleCollider::worldAxis() const {
    Vec3 axis{0};
    axis[axisOf(direction)] = 1;
    return glm::normalize(transform().rotation() * axis);
}

Vec3 CapsuleCollider::closestPoint(const Vec3& point) const {
    Vec3 c = worldCenter();
    Vec3 half = worldAxis() * (worldSegmentLength() * 0.5f);
    Vec3 onAxis = closestOnSegment(point, c - half, c + half);
    float r = worldRadius();
    Vec3 d = point - onAxis;
    float len = glm::length(d);
    // Also catches a point on the axis itself, where len is 0 and the division below would fail.
    if (len <= r) return point;
    return onAxis + d * (r / len);
}

Aabb CapsuleCollider::bounds() const {
    Vec3 c = worldCenter();
    Vec3 half = glm::abs(worldAxis() * (worldSegmentLength() * 0.5f));
    Vec3 r(worldRadius());
    return {c - half - r, c + half + r};
}

void CapsuleCollider::describe(Describer& d) {
    describeCommon(d);
    d.field("radius", radius, range(0, kMaxColliderSize));
    d.field("height", height, range(0, kMaxColliderSize));
    d.field("direction", direction, range(0, 2));
    d.field("center", center, range(-Transform::kMaxCoordinate, Transform::kMaxCoordinate));
}

}  // namespace tovrel
