/*
 * Answers geometry questions about a mesh from its own vertices and the object's present
 * transform, so the results hold even before the physics world has rebuilt its shape. A convex
 * mesh counts as a solid hull, any other as a bare surface; closestPoint falls back from the first
 * to the second when the hull test gives no answer. setMesh swaps the data and raises a version,
 * by which the physics world notices the change.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <limits>

#include "engine/physics/detail/Geometry.h"
#include "engine/physics/detail/PhysicsState.h"
#include "engine/scene/Object.h"

namespace tovrel {

using namespace physics_detail;

namespace {
// The same placement the physics shape uses: scaled in local axes, then rotated and moved.
struct MeshPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Vec3 toWorld(const Vec3& v) const { return position + rotation * (v * scale); }
};

MeshPose poseOf(const MeshCollider& m) {
    return {m.transform().position(), m.transform().rotation(), m.transform().lossyScale()};
}

Vec3 closestOnSurface(const MeshCollider& m, const MeshPose& pose, const Vec3& point) {
    const auto& v = m.vertices;
    const auto& idx = m.indices;
    float best = std::numeric_limits<float>::infinity();
    Vec3 bestPoint = pose.position;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // A triangle with an index past the vertices is skipped, and one or two left-over indices
        // at the end form no triangle: 7 indices give two.
        if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
        Vec3 c =
            closestOnTriangle(point, pose.toWorld(v[idx[i]]), pose.toWorld(v[idx[i + 1]]), pose.toWorld(v[idx[i + 2]]));
        float d = glm::dot(c - point, c - point);
        if (d < best) {
            best = d;
            bestPoint = c;
        }
    }
    if (best < std::numeric_limits<float>::infinity()) return bestPoint;
    for (const Vec3& x : v) {  // no usable triangles: the nearest vertex
        Vec3 w = pose.toWorld(x);
        float d = glm::dot(w - point, w - point);
        if (d < best) {
            best = d;
            bestPoint = w;
        }
    }
    return bestPoint;
}
}  // namespace

void MeshCollider::setMesh(std::vector<Vec3> newVertices, std::vector<uint32_t> newIndices) {
    vertices = std::move(newVertices);
    indices = std::move(newIndices);
    ++meshVersion_;
}

Vec3 MeshCollider::closestPoint(const Vec3& point) const {
    MeshPose pose = poseOf(*this);
    if (vertices.empty()) return pose.position;
    if (!convex) return closestOnSurface(*this, pose, point);
    btConvexHullShape hull;
    // Scaling the points here leaves only rotation and position for the transform, as a Bullet
    // transform holds no scale.
    for (const Vec3& v : vertices) hull.addPoint(toBt(v * pose.scale), false);
    hull.recalcLocalAabb();
    hull.setMargin(0);
    btTransform xf(toBt(pose.rotation), toBt(pose.position));
    btGjkEpaSolver2::sResults res;
    btScalar dist = btGjkEpaSolver2::SignedDistance(toBt(point), 0, &hull, xf, res);
    // Zero or less means the point lies in or on the hull, so it is its own closest point.
    if (dist <= 0) return point;
    // Infinity means Bullet found no answer, so the triangles, or failing them the vertices, are
    // searched.
    if (dist == SIMD_INFINITY) return closestOnSurface(*this, pose, point);
    return toVec(res.witnesses[0]);
}

Aabb MeshCollider::bounds() const {
    MeshPose pose = poseOf(*this);
    if (vertices.empty()) return {pose.position, pose.position};
    Aabb b{Vec3(std::numeric_limits<float>::infinity()), Vec3(-std::numeric_limits<float>::infinity())};
    for (const Vec3& v : vertices) {
        Vec3 w = pose.toWorld(v);
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

void MeshCollider::describe(Describer& d) {
    describeCommon(d);
    d.field("convex", convex);
    d.field("vertices", vertices, range(-kMaxColliderSize, kMaxColliderSize));
    d.field("indices", indices);
}

}  // namespace tovrel
