#pragma once
// Private to engine/physics: exact closest points for the primitive shapes.
#include "engine/math/Math.h"

namespace tovrel::physics_detail {

// Shapes thinner than this are thickened, so no shape ever has zero size.
constexpr float kMinExtent = 1e-4f;

float maxAbs(const Vec3& v);
Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b);
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
// Closest point of a solid box (half extents `he`, pose centre/rotation); p itself when inside.
Vec3 closestOnBox(const Vec3& p, const Vec3& centre, const Quat& rotation, const Vec3& he);

}  // namespace tovrel::physics_detail
