/*
 * Closest-point helpers on plain vectors, without state. Each treats its shape as a set of regions
 * and returns the nearest point of the region that p falls in.
 */
#include "engine/physics/detail/Geometry.h"

#include <algorithm>
#include <cmath>

namespace tovrel::physics_detail {

float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // Both ends coincide, so there is no direction to project on.
    if (len2 <= 0) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// By Voronoi regions of the triangle's vertices and edges.
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // Up to scale, vc is the weight of c at p's projection; when it is not positive and p lies
    // between the ends of ab, that edge is nearest.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = va + vb + vc;
    if (denom == 0) return a;  // degenerate triangle
    float v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}

Vec3 closestOnBox(const Vec3& p, const Vec3& centre, const Quat& rotation, const Vec3& he) {
    Vec3 local = glm::inverse(rotation) * (p - centre);
    Vec3 clamped = glm::clamp(local, -he, he);
    // Returning p itself avoids the rounding of a rotation there and back.
    if (clamped == local) return p;
    return centre + rotation * clamped;
}

}  // namespace tovrel::physics_detail
