#pragma once
// Private to engine/physics: the world's Bullet side. One class, its parts in a file each:
// PhysicsWorld.cpp (the Bullet world and registration), PhysicsWorldShapes.cpp,
// PhysicsWorldSync.cpp (scene to Bullet before a step), PhysicsWorldWriteBack.cpp (Bullet to the
// scene after it), PhysicsWorldContacts.cpp and PhysicsWorldQueries.cpp.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/BulletMemory.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Geometry.h"
#include "engine/physics/detail/PhysicsState.h"

namespace tovrel {

namespace physics_detail {

inline ObjectInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr;
}

inline int layerOf(const Object& o) { return std::clamp(o.layer, 0, 31); }

struct PairFilter final : btOverlapFilterCallback {
    const uint32_t* matrix = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using BodyState = physics_detail::BodyState;
    using ColliderState = physics_detail::ColliderState;
    using ObjectInfo = physics_detail::ObjectInfo;
    using ShapeData = physics_detail::ShapeData;
    using ShapeKey = physics_detail::ShapeKey;
    using ColliderPrint = physics_detail::ColliderPrint;
    using PartPrint = physics_detail::PartPrint;

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    physics_detail::PairFilter filter;

    Vec3 gravity{0, -9.81f, 0};
    uint32_t matrix[32];
    std::vector<std::unique_ptr<ColliderState>> colliders;  // by sequence
    std::vector<std::unique_ptr<BodyState>> bodies;         // by sequence
    std::unordered_map<const Object*, BodyState*, std::hash<const Object*>, std::equal_to<const Object*>,
                       bullet_memory::KeptAllocator<std::pair<const Object* const, BodyState*>>>
        bodyByObject;
    std::vector<std::pair<uint64_t, uint64_t>> touching;  // sorted collider sequence pairs
    std::vector<ShapeData> retired;                       // freed once nothing in Bullet points at them
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;
    bool refilter = false;
    float lastStep = Time::kDefaultPhysicsStep;
    bool faulted = false;  // a body became non-finite in this scene
    bool pristine = false;  // nothing was ever added to the Bullet world nor stepped in it
    // Changes whenever a body joins, leaves, or is switched on or off: which body owns a collider.
    uint64_t bodiesEpoch = 1;
    uint64_t stampSweep = 0;  // the sync's pass over the fixed colliders (Transform::beginSweep)

    struct Event {
        bool trigger = false;
        Handle<Collider> a, b;
        Handle<Rigidbody> bodyA, bodyB;
        std::vector<ContactPoint> points;  // normals towards a
        Vec3 velocityA{0}, velocityB{0};
        Vec3 impulseOnA{0};
    };

    // What a step's contacts are gathered in, kept from step to step with its capacity: a steady
    // step (a sphere rolling over tiles) allocates nothing. Slots past pairCount are spare.
    struct PairSlot {
        std::pair<uint64_t, uint64_t> key;
        Event event;
    };
    std::vector<PairSlot> pairSlots;
    std::size_t pairCount = 0;
    std::vector<std::size_t> pairOrder;  // slots by key
    std::vector<std::pair<uint64_t, uint64_t>> touchingNext;
    std::vector<Event*> freshEvents;
    std::vector<std::shared_ptr<Component>> deliverList;
    std::vector<const btCollisionObject*> queryObjects;  // overlapSphere's, kept with their storage
    std::vector<ColliderState*> queryFound;
    Contact contactA, contactB;

    // The Bullet world and registration (PhysicsWorld.cpp)
    Impl();
    ~Impl();
    void createWorld();
    void growPairCache();
    void destroyWorld();
    template <class T>
    static void insertBySeq(std::vector<std::unique_ptr<T>>& v, std::unique_ptr<T> item) {
        auto it = std::upper_bound(v.begin(), v.end(), item->seq, [](uint64_t s, const auto& x) { return s < x->seq; });
        v.insert(it, std::move(item));
    }
    void detachPart(ColliderState& cs);
    btCollisionShape* emptyShapeOf(BodyState& b);
    void removeOwnObject(ColliderState& cs);

    // Shapes (PhysicsWorldShapes.cpp)
    ShapeKey keyOf(const ColliderState& cs, bool hull) const;
    void buildShape(ColliderState& cs, const ShapeKey& k);
    void buildMesh(ColliderState& cs, const ShapeKey& k);
    btTransform localPoseIn(const ColliderState& cs, const BodyState& owner) const;
    static btTransform poseInBody(const Object& o, const Object& bodyObj, const Vec3& center, const Vec3& bodyScale);
    btTransform worldPoseOf(const ColliderState& cs) const;
    BodyState* findOwner(const Object& o) const;

    // The per-step sync from the scene to Bullet (PhysicsWorldSync.cpp)
    void sync(bool forStep, float step);
    void syncCollider(ColliderState& cs);
    void rebuildBodyShape(BodyState& b);
    void forgetContactPoints(const btCollisionObject* o);
    void syncBody(BodyState& b, bool forStep, float step);
    static btVector3 clampSpin(const btVector3& w, float maxSpin);
    void syncOwnObject(ColliderState& cs);
    ColliderPrint printOf(const ColliderState& cs) const;
    static ColliderPrint::Shape shapePrintOf(const Collider& c);
    bool stillAsPrinted(const ColliderState& cs) const;
    static bool sameShape(const ColliderPrint::Shape& was, const Collider& c);
    // A part's print, false when it cannot have one (too deep under its body).
    bool partPrintOf(const ColliderState& cs, PartPrint& p) const;
    bool partAsPrinted(const ColliderState& cs) const;

    // After the step (PhysicsWorldWriteBack.cpp)
    static bool finite(const btVector3& v);
    static bool finite(const btQuaternion& q);
    void stopNonFinite(BodyState& b);
    void writeBack();

    // Contacts (PhysicsWorldContacts.cpp)
    ColliderState* partFor(const ObjectInfo& info, int index) const;
    Rigidbody* bodyOf(const ColliderState& cs) const;
    Vec3 velocityOf(const ColliderState& cs) const;
    void reserveContactStorage();
    Event& pairEvent(const std::pair<uint64_t, uint64_t>& key, bool& fresh);
    const std::vector<Event*>& collectNewContacts();
    template <class Fn>
    void deliver(Collider& self, Rigidbody* body, const Handle<Collider>& guardA, const Handle<Collider>& guardB,
                 Fn&& fn);
    void dispatchEvents(const std::vector<Event*>& events);

    // Queries (PhysicsWorldQueries.cpp)
    void candidates(const btCollisionObject* o, std::vector<ColliderState*>& out) const;
    bool accepts(const ColliderState& cs, uint32_t mask, QueryTriggers triggers) const;
    void overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                       QueryTriggers triggers, bool syncFirst);
};

}  // namespace tovrel
