#pragma once
// Private to engine/physics: the Bullet side of colliders and bodies.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Handle.h"

namespace tovrel::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct BodyState;
struct ColliderState;

// Stored in every Bullet collision object's user pointer; read by the pair filter and the queries.
struct ObjectInfo {
    ColliderState* collider = nullptr;  // set for a collider's own object (static or trigger)
    BodyState* body = nullptr;          // the body the object is, or the body a trigger moves with
    bool trigger = false;
    bool dynamic = false;  // a non-kinematic body
    int layer = 0;
};

// Everything that decides a collider's Bullet shape; a change means a new shape.
struct ShapeKey {
    ColliderShape kind = ColliderShape::Sphere;
    Vec3 dims{0};  // sphere: radius; box: half extents; capsule: radius, segment, axis
    Vec3 scale{1};
    uint64_t meshVersion = 0;
    size_t vertexCount = 0, indexCount = 0;
    bool hull = false;  // a mesh built as its convex hull
    bool valid = false;
    bool operator==(const ShapeKey&) const = default;
};

// A Bullet shape with the storage a triangle surface points into (declared first, freed last).
struct ShapeData {
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
};

// Everything a fixed collider's Bullet object is made from: while it stays the same, the sync has
// nothing to do for the collider (its pose, shape and owner would come out as they are).
struct ColliderPrint {
    uint64_t worldStamp = 0;   // of its object's world matrix
    uint64_t bodiesEpoch = 0;  // the world's bodies and their active flags
    bool active = false;
    bool trigger = false;
    int layer = 0;
    PhysicsMaterial material;
    // Each kind's own dimensions.
    struct Shape {
        ColliderShape kind = ColliderShape::Sphere;
        Vec3 size{0}, center{0};
        float radius = 0, height = 0;
        int direction = 0;
        uint64_t meshVersion = 0;
        size_t vertexCount = 0, indexCount = 0;
        bool convex = false;
        bool operator==(const Shape&) const = default;
    } shape;
};

// Everything a part of a moving body is synced from but the body's own pose: while it stays the
// same, the sync has nothing to do for the part (its owner, shape and pose in the body would come
// out as they are).
struct PartPrint {
    static constexpr int kDepth = 4;  // objects between the collider and its body; deeper is not kept
    uint64_t bodiesEpoch = 0;
    const void* owner = nullptr;
    bool kinematic = false;  // the owner's: a dynamic body carries a surface as its hull
    const Object* parents[kDepth]{};  // from the collider's object up to the body's
    int depth = 0;
    Vec3 scale{1};  // the collider object's, through every parent
    ColliderPrint::Shape shape;
};

// What a part's pose in its body was last worked out from (see Impl::localPoseIn), and the pose.
struct LocalPoseCache {
    static constexpr int kDepth = 4;  // objects between the collider and its body; deeper is not kept
    struct Local {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
    };
    Local locals[kDepth];
    Vec3 center{0}, bodyScale{0};
    int depth = 0;
    bool valid = false;
    btTransform pose = btTransform::getIdentity();
};

struct ColliderState : bullet_memory::Kept {
    Collider* collider = nullptr;
    Handle<Collider> handle;
    uint64_t seq = 0;

    ShapeKey key;
    ShapeData geo;
    btCollisionShape* shape() const { return geo.shape.get(); }

    bool active = false;
    bool trigger = false;
    // Part of a body's shape (solid collider under a Rigidbody).
    BodyState* owner = nullptr;
    btTransform localPose = btTransform::getIdentity();  // relative to the owner's pose
    mutable LocalPoseCache localPoseCache;
    // Own object, for static colliders and triggers.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    bool objectKinematic = false;
    BodyState* follows = nullptr;  // the body a trigger moves with
    ObjectInfo info;
    btTransform lastPose = btTransform::getIdentity();
    bool poseValid = false;
    // A fixed collider in the world as `print` describes it: skipped while that holds.
    ColliderPrint print;
    bool settled = false;
    // A part of a moving body as `partPrint` describes it: skipped while that holds.
    PartPrint partPrint;
    bool partSettled = false;
    bool skipThisStep = false;
};

struct BodyState : bullet_memory::Kept {
    Rigidbody* rb = nullptr;
    uint64_t seq = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*, bullet_memory::KeptAllocator<ColliderState*>> parts;  // by sequence; compound child i is parts[i]
    bool direct = false;                // the body uses parts[0]'s shape itself
    bool partsDirty = true;
    bool shapeChanged = true;  // needs mass properties and a fresh entry in the world
    bool active = false;
    bool inWorld = false;
    bool kinematicInWorld = false;
    int layerInWorld = 0;
    float massInWorld = -1;
    ObjectInfo info;
    Vec3 writtenPosition{0};
    Quat writtenRotation{1, 0, 0, 0};
    bool written = false;
    // The poses after the last two steps, between which frames show the body.
    Vec3 stepPosition[2]{Vec3(0), Vec3(0)};
    Quat stepRotation[2]{Quat(1, 0, 0, 0), Quat(1, 0, 0, 0)};
    bool hasPreviousStep = false;
    Vec3 preStepVelocity{0};
    // Bullet's damping for the drag and step it was worked out for.
    float dampedDrag = -1, dampedAngularDrag = -1, dampedStep = -1;
    btScalar damping = 0, angularDamping = 0;

    // Hands the compound over to be freed after the sync, once the body no longer uses it.
    void retireCompound(std::vector<std::unique_ptr<btCompoundShape>>& bin);
};

}  // namespace tovrel::physics_detail
