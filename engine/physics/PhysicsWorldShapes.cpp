/*
 * Makes the Bullet shape for each collider and works out where it sits. keyOf reduces a collider
 * to the values its shape depends on, and buildShape makes a new shape when syncCollider finds the
 * key changed. localPoseIn places a part within its body, worldPoseOf places a collider that has
 * its own Bullet object, and findOwner finds the body a collider falls under. Replaced shapes wait
 * in retired, because Bullet objects may point at them until the sync is done.
 */
#include <algorithm>
#include <string>

#include "engine/math/Bits.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"
#include "engine/services/Log.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// An upper limit: buildShape lowers it for thin boxes.
constexpr float kBoxMargin = 0.04f;
// Bullet adds a hull's margin outside its points, so this is also how far the hull grows.
constexpr float kHullMargin = 0.01f;


// The offset is in the collider's local space, before scaling. A mesh has none, since its vertices
// already say where it lies.
Vec3 centerOf(const Collider& c) {
    switch (c.shape()) {
        case ColliderShape::Sphere:
            return static_cast<const SphereCollider&>(c).center;
        case ColliderShape::Box:
            return static_cast<const BoxCollider&>(c).center;
        case ColliderShape::Capsule:
            return static_cast<const CapsuleCollider&>(c).center;
        case ColliderShape::Mesh:
            return Vec3(0);
    }
    return Vec3(0);
}

// Scales first, then rotates, then translates, from the object's space to its parent's.
Mat4 localTrs(const Object& o) {
    const Transform& t = o.transform();
    return glm::translate(Mat4(1), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(Mat4(1), t.localScale);
}

}  // namespace

using Impl = PhysicsWorld::Impl;

// Sizes are taken after scaling, so a new scale changes the key, while moving or turning the
// object leaves it equal and keeps the shape.
ShapeKey Impl::keyOf(const ColliderState& cs, bool hull) const {
    const Collider& c = *cs.collider;
    ShapeKey k;
    k.kind = c.shape();
    k.valid = true;
    switch (k.kind) {
        case ColliderShape::Sphere:
            k.dims.x = static_cast<const SphereCollider&>(c).worldRadius();
            break;
        case ColliderShape::Box:
            k.dims = static_cast<const BoxCollider&>(c).worldHalfExtents();
            break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            // Packs radius, segment length and axis, which buildShape unpacks in the same order. A
            // direction of 7 becomes 2, the z axis.
            k.dims = Vec3(cap.worldRadius(), cap.worldSegmentLength(), float(std::clamp(cap.direction, 0, 2)));
            break;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            k.scale = c.transform().lossyScale();
            // The vertices are not compared themselves: an edit that keeps both counts shows only
            // through the version.
            k.meshVersion = m.meshVersion();
            k.vertexCount = m.vertices.size();
            k.indexCount = m.indices.size();
            // Part of the key, so a mesh is rebuilt when its body turns from kinematic to dynamic
            // or back.
            k.hull = m.convex || hull;
            k.valid = !m.vertices.empty();
            break;
        }
    }
    return k;
}

// The old geometry is set aside, not freed, since a body or compound may still point at it; sync
// empties the list at its end. An invalid key leaves the collider without a shape, and the later
// passes leave it out of the world.
void Impl::buildShape(ColliderState& cs, const ShapeKey& k) {
    retired.push_back(std::move(cs.geo));
    cs.geo = ShapeData{};
    if (!k.valid) return;
    switch (k.kind) {
        case ColliderShape::Sphere:
            cs.geo.shape = std::make_unique<btSphereShape>(k.dims.x);
            break;
        case ColliderShape::Box: {
            auto box = std::make_unique<btBoxShape>(toBt(k.dims));
            // A thin box keeps its outer size: the rounding margin may not exceed half its thickness.
            float minHalf = std::min({k.dims.x, k.dims.y, k.dims.z});
            // Half extents of (1, 0.02, 1) give a margin of 0.01 instead of 0.04.
            box->setMargin(std::min(kBoxMargin, minHalf * 0.5f));
            cs.geo.shape = std::move(box);
            break;
        }
        case ColliderShape::Capsule: {
            // Bullet's capsule height runs between the centres of the caps, so radius 0.5 and
            // segment 1 make a capsule 2 long.
            float r = k.dims.x, seg = k.dims.y;
            int axis = int(k.dims.z);
            if (axis == 0)
                cs.geo.shape = std::make_unique<btCapsuleShapeX>(r, seg);
            else if (axis == 2)
                cs.geo.shape = std::make_unique<btCapsuleShapeZ>(r, seg);
            else
                cs.geo.shape = std::make_unique<btCapsuleShape>(r, seg);
            break;
        }
        case ColliderShape::Mesh:
            buildMesh(cs, k);
            break;
    }
}

void Impl::buildMesh(ColliderState& cs, const ShapeKey& k) {
    const auto& m = static_cast<const MeshCollider&>(*cs.collider);
    if (k.hull) {
        auto hull = std::make_unique<btConvexHullShape>();
        // False puts off the bounds, which are worked out once after the last point instead of for
        // each one.
        for (const Vec3& v : m.vertices) hull->addPoint(toBt(v * k.scale), false);
        hull->recalcLocalAabb();
        hull->setMargin(kHullMargin);
        cs.geo.shape = std::move(hull);
        return;
    }
    // Bullet keeps pointers into these arrays and copies nothing, so they live beside the shape
    // and may not change size while it exists.
    ShapeData& g = cs.geo;
    g.meshVertices.reserve(m.vertices.size() * 3);
    for (const Vec3& v : m.vertices) {
        Vec3 s = v * k.scale;
        g.meshVertices.insert(g.meshVertices.end(), {s.x, s.y, s.z});
    }
    size_t skipped = 0;
    // The condition leaves out an incomplete last triple: 8 indices make two triangles.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        // Bullet does not check indices and would read past the vertex array.
        if (a >= m.vertices.size() || b >= m.vertices.size() || c >= m.vertices.size()) {
            ++skipped;
            continue;
        }
        g.meshIndices.insert(g.meshIndices.end(), {int(a), int(b), int(c)});
    }
    if (skipped > 0 || m.indices.size() % 3 != 0)
        log::info("MeshCollider on " + m.object().path() + ": " + std::to_string(skipped) +
                  " triangles with indices beyond the vertices were left out");
    if (g.meshIndices.empty()) {
        log::info("MeshCollider on " + m.object().path() + " has no triangles; it does not collide");
        return;
    }
    g.meshArray = std::make_unique<btTriangleIndexVertexArray>(int(g.meshIndices.size() / 3), g.meshIndices.data(),
                                                               int(3 * sizeof(int)), int(m.vertices.size()),
                                                               g.meshVertices.data(), int(3 * sizeof(btScalar)));
    // The tree is built over the scaled vertices, which is why a new scale needs a new shape.
    g.shape = std::make_unique<btBvhTriangleMeshShape>(g.meshArray.get(), true);
}

// The collider's pose relative to its body, from the local transforms between them, so it does
// not drift while the body moves.
// A part's pose in its body is worked out from the collider's centre, the local poses of the
// objects between it and the body, and the body's scale: it is kept with those, bit for bit, and
// given again while they hold (a turning gear's teeth ask for it every step and never change it).
btTransform Impl::localPoseIn(const ColliderState& cs, const BodyState& owner) const {
    using Cache = physics_detail::LocalPoseCache;
    Cache& k = cs.localPoseCache;
    const Object& o = cs.collider->object();
    const Object& bodyObj = owner.rb->object();
    const Vec3 center = centerOf(*cs.collider);
    const Vec3 bodyScale = bodyObj.transform().lossyScale();
    // Gathers the differences of all the comparisons and stays zero only if every one of them
    // found equal bits.
    std::uint64_t differ = bitDifference(k.center, center) | bitDifference(k.bodyScale, bodyScale);
    int depth = 0;
    for (const Object* x = &o; x && x != &bodyObj; x = x->parent(), ++depth) {
        // A chain longer than the cache can hold is worked out on each call, and the cache is
        // marked empty.
        if (depth >= Cache::kDepth) {
            k.valid = false;
            return poseInBody(o, bodyObj, center, bodyScale);
        }
        const Transform& t = x->transform();
        const Cache::Local& l = k.locals[depth];
        differ |= bitDifference(l.position, t.localPosition) | bitDifference(l.rotation, t.localRotation) |
                  bitDifference(l.scale, t.localScale);
    }
    // The loop may have compared against entries that were never filled or belong to a longer
    // chain; valid and depth keep those from counting.
    if (k.valid && k.depth == depth && differ == 0) return k.pose;
    k.center = center;
    k.bodyScale = bodyScale;
    k.depth = depth;
    depth = 0;
    for (const Object* x = &o; x && x != &bodyObj; x = x->parent(), ++depth)
        k.locals[depth] = {x->transform().localPosition, x->transform().localRotation, x->transform().localScale};
    k.pose = poseInBody(o, bodyObj, center, bodyScale);
    k.valid = true;
    return k.pose;
}

// The result leaves out the body's own position and rotation, which its Bullet transform supplies,
// but includes its scale, which Bullet bodies do not have.
btTransform Impl::poseInBody(const Object& o, const Object& bodyObj, const Vec3& center, const Vec3& bodyScale) {
    if (&o == &bodyObj) {
        if (center == Vec3(0)) return btTransform::getIdentity();
        // A centre of (0,1,0) on a body scaled by 2 lies at (0,2,0).
        return btTransform(btQuaternion::getIdentity(), toBt(center * bodyScale));
    }
    Mat4 chain(1);
    Quat rot(1, 0, 0, 0);
    for (const Object* x = &o; x && x != &bodyObj; x = x->parent()) {
        // The walk goes upwards, so each parent is multiplied on the left. The rotation is
        // gathered apart from the matrix, where scale would distort it.
        chain = localTrs(*x) * chain;
        rot = x->transform().localRotation * rot;
    }
    Mat4 m = glm::scale(Mat4(1), bodyScale) * chain;
    Vec3 origin = Vec3(m * Vec4(center, 1));
    return btTransform(toBt(glm::normalize(rot)), toBt(origin));
}

btTransform Impl::worldPoseOf(const ColliderState& cs) const {
    const Collider& c = *cs.collider;
    const Transform& t = c.transform();
    Vec3 center = centerOf(c);
    Vec3 p = center == Vec3(0) ? t.position() : t.transformPoint(center);
    return btTransform(toBt(t.rotation()), toBt(p));
}

// Gives the nearest active body on the object or above it. An inactive body is passed over, so its
// colliders go to the next active one up. The flags must be fresh, which is why sync sets them
// before it looks at colliders.
BodyState* Impl::findOwner(const Object& o) const {
    if (bodyByObject.empty()) return nullptr;
    for (const Object* x = &o; x; x = x->parent()) {
        auto it = bodyByObject.find(x);
        if (it != bodyByObject.end() && it->second->active) return it->second;
    }
    return nullptr;
}

}  // namespace tovrel
