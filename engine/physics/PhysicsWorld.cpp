/*
 * Runs the rigid-body simulation of a scene on Bullet and answers sphere and ray queries from the
 * same world. Adding a collider or body only registers it; a sync pass before each step or query
 * copies the scene's state into Bullet, creating, moving or dropping objects as needed. A step
 * then simulates, writes poses back to the transforms, compares the touching pairs with those of
 * the step before and tells both sides about new ones. Between steps, frames show moving bodies at
 * blended poses. The lists are kept in sequence order, on which repeatable results depend.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/physics/BulletMemory.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/Geometry.h"
#include "engine/physics/detail/PhysicsState.h"
#include "engine/services/Log.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// Surfaces closer than this touch (metres).
constexpr float kTouchDistance = 0.01f;
// Bullet takes a mass of zero for a body that cannot move, so a zero or negative mass on a dynamic
// body is raised to this.
constexpr float kMinMass = 1e-7f;
constexpr float kBoxMargin = 0.04f;
constexpr float kHullMargin = 0.01f;
// A ray may be asked for with an infinite length, but Bullet needs a finite end point, so longer
// rays stop here.
constexpr float kMaxRayLength = 1e5f;

// With friction 0.2 against 0.6 this gives 0.4, where Bullet's own product would give 0.12.
btScalar meanFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar meanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Objects this world adds to Bullet carry their ObjectInfo as user pointer, which leads from a
// Bullet object back to its collider or body. A null object gives null, and callers treat that as
// nothing to look at.
ObjectInfo* infoOf(const btCollisionObject* o) { return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr; }

// Decides whether two objects may form a pair at all. A trigger that follows a body carries that
// body here, so it ignores the body's own solid parts but still meets fixed colliders. Looking in
// one row of the matrix is enough, since setLayerCollision keeps it symmetric.
bool pairAllowed(const ObjectInfo& a, const ObjectInfo& b, const uint32_t* matrix) {
    if (!a.body && !b.body) return false;  // nothing moves
    if (a.trigger && b.trigger) return false;
    if (a.body && a.body == b.body) return false;
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;  // kinematic against fixed
    return ((matrix[a.layer] >> b.layer) & 1u) != 0;
}

// Bullet asks this when two bounds begin to overlap, not on each step, so a pair keeps the answer
// it got then. What the answer depends on has to be in the ObjectInfo before the object enters the
// world, and a later change needs the object taken out and added again.
struct PairFilter final : btOverlapFilterCallback {
    const uint32_t* matrix = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        ObjectInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        ObjectInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        return a && b && pairAllowed(*a, *b, matrix);
    }
};

// Bullet keeps velocity v * (1 - d)^dt; this d gives v / (1 + drag * dt) for the fixed step.
btScalar dampingFor(float drag, float step) {
    // Without drag there is nothing to damp, and refusing a zero step keeps the division below
    // valid. With drag 1 and step 0.02, f is 1 / 1.02 = 0.9804 and the result is 1 - 0.9804^50,
    // about 0.63; over one step Bullet then keeps 0.37^0.02, again 0.98 of the velocity.
    if (drag <= 0 || step <= 0) return 0;
    double f = 1.0 / (1.0 + double(drag) * step);
    return btScalar(std::clamp(1.0 - std::pow(f, 1.0 / step), 0.0, 1.0));
}

// The layer picks one of 32 matrix rows and shifts a 32-bit mask, so values outside the range are
// pulled to the nearer end: 40 acts as 31 and -2 as 0.
int layerOf(const Object& o) { return std::clamp(o.layer, 0, 31); }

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

// Scale is applied first, then rotation, then position, the order in which a child's points reach
// its parent's space; localPoseIn multiplies these up the hierarchy.
Mat4 localTrs(const Object& o) {
    const Transform& t = o.transform();
    return glm::translate(Mat4(1), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(Mat4(1), t.localScale);
}

// Bullet's per-step lists only grow, doubling from empty, so a level's first busy moments would
// allocate in the middle of play: these start with room for a level's usual contacts.
constexpr int kReservedContacts = 128;
// Used twice: as the size of Bullet's manifold and algorithm pools, and as the number of pairs
// growPairCache makes room for.
constexpr int kPairPool = 128;

class ReservedDispatcher final : public btCollisionDispatcher {
public:
    explicit ReservedDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        m_manifoldsPtr.reserve(kReservedContacts);
    }
};

class ReservedSolver final : public btSequentialImpulseConstraintSolver {
public:
    // The friction pools get twice the room, since Bullet can make two friction rows for one
    // contact, one along each tangent.
    ReservedSolver() {
        m_tmpSolverBodyPool.reserve(kReservedContacts);
        m_tmpSolverContactConstraintPool.reserve(kReservedContacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * kReservedContacts);
        m_tmpSolverContactRollingFrictionConstraintPool.reserve(kReservedContacts);
        m_orderTmpConstraintPool.reserve(kReservedContacts);
        m_orderFrictionConstraintPool.reserve(2 * kReservedContacts);
    }
};

}  // namespace

// Holds the Bullet world and the records that mirror the scene in it. Each ColliderState and
// BodyState sits behind a unique_ptr, so its address stays the same while the lists shift, and
// components, Bullet's user pointers and other states may keep plain pointers to it. The in-world
// flags say what Bullet holds at this moment and must change together with each add or remove.
struct PhysicsWorld::Impl {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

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

    // The filter keeps a pointer to the matrix inside this object, so Impl must stay where it was
    // made. All bits start set: by default every layer meets every other.
    Impl() {
        std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
        filter.matrix = matrix;
        createWorld();
        reserveContactStorage();
        // Room for the ball shower's bodies and the level around them, so a body that joins in the
        // middle of play does not move the lists.
        colliders.reserve(256);
        bodies.reserve(256);
    }
    // The states are declared after the world and so would be destroyed before it, while Bullet
    // still points at their bodies. Emptying and freeing the world first prevents that.
    ~Impl() { destroyWorld(); }

    void createWorld() {
        // Bullet writes its whole pools through at start-up (its defaults of 4096 are 4 MB, a page fault per
        // 4 KB); the busiest level keeps 40 pairs at once, and a pool that runs out falls back to the heap.
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = kPairPool;
        info.m_defaultMaxCollisionAlgorithmPoolSize = kPairPool;
        config = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<ReservedDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<ReservedSolver>();
        world =
            std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, 0, 0));  // each body gets its own, see syncBody
        // With this off Bullet refreshes bounds only for active objects, so a sleeping object that
        // is moved or resized needs updateSingleAabb.
        world->setForceUpdateAllAabbs(false);
        growPairCache();
        world->getPairCache()->setOverlapFilterCallback(&filter);
        pristine = true;
    }

    // Bullet's list of overlapping pairs and its hash table double from two as pairs appear, in the
    // middle of play: they are grown here to a busy level's size, by pairs of stand-in proxies added
    // and taken away again. Pairs are kept in the order they were added whatever the table's size.
    void growPairCache() {
        constexpr int kPairs = kPairPool;
        // One proxy is paired with each of the others, so 128 pairs take 129 proxies. The ids must
        // differ because the cache tells pairs apart by them. The proxies may live in a local
        // vector since their pairs are removed before it is freed; the removal leaves the cache's
        // storage at its grown size.
        std::vector<btBroadphaseProxy> proxies(kPairs + 1);
        for (int i = 0; i <= kPairs; ++i) {
            proxies[size_t(i)].m_uniqueId = i + 1;
            proxies[size_t(i)].m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
            proxies[size_t(i)].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
        }
        btOverlappingPairCache* pairs = world->getPairCache();
        for (int i = 1; i <= kPairs; ++i) pairs->addOverlappingPair(&proxies[0], &proxies[size_t(i)]);
        for (int i = 1; i <= kPairs; ++i) pairs->removeOverlappingPair(&proxies[0], &proxies[size_t(i)], dispatcher.get());
    }

    void destroyWorld() {
        // A second call does nothing, which the destructors rely on: ~PhysicsWorld calls this and
        // then ~Impl does so again.
        if (!world) return;
        for (auto& b : bodies)
            if (b->inWorld) {
                world->removeRigidBody(b->body.get());
                b->inWorld = false;
            }
        for (auto& c : colliders)
            if (c->objectInWorld) {
                world->removeCollisionObject(c->object.get());
                c->objectInWorld = false;
            }
        // The world uses the solver, broadphase and dispatcher, and the dispatcher uses the
        // configuration, so each goes before what it depends on. Colliders and bodies stay
        // registered with their in-world flags cleared, and the next sync puts them into whatever
        // world exists then.
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
        // With no remembered pairs, contacts found in the first step of the next world count as
        // new and are reported.
        touching.clear();
    }

    // ---- registration ----

    template <class T>
    static void insertBySeq(std::vector<std::unique_ptr<T>>& v, std::unique_ptr<T> item) {
        // Finds the first entry with a higher sequence and inserts before it, so {2, 5, 9} plus 7
        // becomes {2, 5, 7, 9}. This order decides how objects enter Bullet and parts enter a
        // compound, so it must not depend on when a component was registered.
        auto it = std::upper_bound(v.begin(), v.end(), item->seq, [](uint64_t s, const auto& x) { return s < x->seq; });
        v.insert(it, std::move(item));
    }

    // Takes a collider out of the body it is part of and leaves that body on an empty shape, out
    // of the world, until the next sync rebuilds it. The body may not keep the old shape any
    // longer than this, as removeCollider frees the collider's shape soon afterwards. A collider
    // without an owner is left as it is.
    void detachPart(ColliderState& cs) {
        BodyState* owner = cs.owner;
        if (!owner) return;
        cs.owner = nullptr;
        std::erase(owner->parts, &cs);
        // The body may hold this collider's shape: take it out of the world until it is rebuilt.
        if (owner->inWorld) {
            world->removeRigidBody(owner->body.get());
            owner->inWorld = false;
        }
        owner->body->setCollisionShape(emptyShapeOf(*owner));
        owner->retireCompound(retiredCompounds);
        owner->partsDirty = true;
    }

    btCollisionShape* emptyShapeOf(BodyState& b) {
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        return b.empty.get();
    }

    void removeOwnObject(ColliderState& cs) {
        // The btCollisionObject itself is kept, so a collider that is switched on again only has
        // to be added back.
        if (cs.objectInWorld) {
            world->removeCollisionObject(cs.object.get());
            cs.objectInWorld = false;
        }
    }

    // ---- shapes ----

    ShapeKey keyOf(const ColliderState& cs, bool hull) const {
        // Gathers what the Bullet shape depends on, so that comparing two keys tells whether it
        // must be built again. Sizes are world sizes, so a change of scale counts as a change of
        // shape. Mesh data is not compared point by point: only the version and the two counts
        // are, so an edit in place that keeps the counts goes unseen without markMeshChanged.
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
                // A capsule packs three values into one vector: radius, segment length and axis, 0
                // to 2 for x, y and z. A direction of 7 is stored as 2.
                k.dims = Vec3(cap.worldRadius(), cap.worldSegmentLength(), float(std::clamp(cap.direction, 0, 2)));
                break;
            }
            case ColliderShape::Mesh: {
                const auto& m = static_cast<const MeshCollider&>(c);
                k.scale = c.transform().lossyScale();
                k.meshVersion = m.meshVersion();
                k.vertexCount = m.vertices.size();
                k.indexCount = m.indices.size();
                k.hull = m.convex || hull;
                k.valid = !m.vertices.empty();
                break;
            }
        }
        return k;
    }

    void buildShape(ColliderState& cs, const ShapeKey& k) {
        // The old shape goes to the retired list instead of being freed, because Bullet objects
        // may hold it until the sync is over. The fresh ShapeData clears what the move left
        // behind, and an invalid key, such as a mesh without vertices, ends here with no shape.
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
                // With a smallest half extent of 0.02 the margin is 0.01; from 0.08 upwards the
                // usual 0.04 applies.
                box->setMargin(std::min(kBoxMargin, minHalf * 0.5f));
                cs.geo.shape = std::move(box);
                break;
            }
            case ColliderShape::Capsule: {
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

    void buildMesh(ColliderState& cs, const ShapeKey& k) {
        const auto& m = static_cast<const MeshCollider&>(*cs.collider);
        if (k.hull) {
            auto hull = std::make_unique<btConvexHullShape>();
            // The false puts off computing the bounds, which is done once after the last point
            // instead of again for each vertex.
            for (const Vec3& v : m.vertices) hull->addPoint(toBt(v * k.scale), false);
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            cs.geo.shape = std::move(hull);
            return;
        }
        // Bullet's index array only stores pointers to the vertices and indices it is given.
        // Copies, with the scale worked in, are therefore kept in the ShapeData beside the shape,
        // and they must not change or be reallocated while the shape lives.
        ShapeData& g = cs.geo;
        g.meshVertices.reserve(m.vertices.size() * 3);
        for (const Vec3& v : m.vertices) {
            Vec3 s = v * k.scale;
            g.meshVertices.insert(g.meshVertices.end(), {s.x, s.y, s.z});
        }
        size_t skipped = 0;
        // Stops when fewer than three indices remain. A triangle naming a vertex that does not
        // exist would make Bullet read past the copy, so it is dropped here and counted.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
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
        // Builds the tree of bounding boxes over the triangles at once, which takes time for a
        // large mesh; the flag stores its boxes in compressed form.
        g.shape = std::make_unique<btBvhTriangleMeshShape>(g.meshArray.get(), true);
    }

    // The collider's pose relative to its body, from the local transforms between them, so it does
    // not drift while the body moves.
    btTransform localPoseIn(const ColliderState& cs, const BodyState& owner) const {
        const Object& o = cs.collider->object();
        const Object& bodyObj = owner.rb->object();
        Vec3 center = centerOf(*cs.collider);
        // A collider on the body's own object needs no chain: only its centre offset counts,
        // scaled. No offset gives the exact identity that lets rebuildBodyShape use the shape
        // directly.
        if (&o == &bodyObj) {
            if (center == Vec3(0)) return btTransform::getIdentity();
            return btTransform(btQuaternion::getIdentity(), toBt(center * bodyObj.transform().lossyScale()));
        }
        Mat4 chain(1);
        Quat rot(1, 0, 0, 0);
        // Walks from the collider up to the body, putting each parent's transform in front.
        // Rotation is gathered separately because the matrix mixes it with scale.
        for (const Object* x = &o; x && x != &bodyObj; x = x->parent()) {
            chain = localTrs(*x) * chain;
            rot = x->transform().localRotation * rot;
        }
        // A Bullet transform has no scale, so the body's own scale is worked into the offset: a
        // child at (1, 0, 0) under a body scaled by 2 sits at (2, 0, 0).
        Mat4 m = glm::scale(Mat4(1), bodyObj.transform().lossyScale()) * chain;
        Vec3 origin = Vec3(m * Vec4(center, 1));
        return btTransform(toBt(glm::normalize(rot)), toBt(origin));
    }

    // Pose of a collider that stands in Bullet as an object of its own. Its size is already in the
    // shape, so only the rotation and the transformed centre are needed.
    btTransform worldPoseOf(const ColliderState& cs) const {
        const Collider& c = *cs.collider;
        const Transform& t = c.transform();
        Vec3 center = centerOf(c);
        Vec3 p = center == Vec3(0) ? t.position() : t.transformPoint(center);
        return btTransform(toBt(t.rotation()), toBt(p));
    }

    // Finds the nearest active body on the object or above it. A body that is about to be
    // destroyed is not active and is passed over, so the collider may land on one further up or
    // become fixed. The active flags must be current, which sync sees to before it calls
    // syncCollider.
    BodyState* findOwner(const Object& o) const {
        if (bodyByObject.empty()) return nullptr;
        for (const Object* x = &o; x; x = x->parent()) {
            auto it = bodyByObject.find(x);
            if (it != bodyByObject.end() && it->second->active) return it->second;
        }
        return nullptr;
    }

    // ---- the per-step sync from the scene to Bullet ----

    void sync(bool forStep, float step) {
        // Pairs that already exist are not filtered again, so after a change of layers everything
        // leaves the world here and is added back further down, under the new matrix.
        if (refilter) {
            for (auto& b : bodies)
                if (b->inWorld) {
                    world->removeRigidBody(b->body.get());
                    b->inWorld = false;
                }
            for (auto& c : colliders) removeOwnObject(*c);
            refilter = false;
        }
        // The order of these passes matters. Colliders look for active bodies, so the flags come
        // first; bodies take their shape from the colliders, so they follow; separate objects come
        // last, when ownership is settled. Retired shapes can be freed only after all of them,
        // when no Bullet object uses an old shape any more.
        for (auto& b : bodies) b->active = b->rb->object().activeInHierarchy() && !b->rb->destroyPending();
        for (auto& c : colliders) syncCollider(*c);
        for (auto& b : bodies) syncBody(*b, forStep, step);
        for (auto& c : colliders) syncOwnObject(*c);
        retired.clear();
        retiredCompounds.clear();
    }

    // Settles which body a collider belongs to, refreshes its shape and notes where it sits in the
    // body. It marks the body dirty instead of rebuilding it, so a body with ten changed parts is
    // rebuilt once. An inactive collider leaves its body, and syncOwnObject then takes its
    // separate object out of the world.
    void syncCollider(ColliderState& cs) {
        Collider& c = *cs.collider;
        bool active = c.isActiveAndEnabled() && !c.destroyPending();
        cs.active = active;
        if (!active) {
            detachPart(cs);
            cs.follows = nullptr;
            return;
        }
        BodyState* body = findOwner(c.object());
        cs.trigger = c.isTrigger;
        // A solid collider becomes part of its body's shape. A trigger must not add to that shape,
        // so it stays a separate object and only follows the body.
        BodyState* newOwner = cs.trigger ? nullptr : body;
        cs.follows = cs.trigger ? body : nullptr;
        if (cs.owner != newOwner) {
            detachPart(cs);
            cs.owner = newOwner;
            if (newOwner) newOwner->partsDirty = true;
        }
        // Dynamic bodies cannot carry a triangle surface; they get its hull.
        bool needHull = newOwner && !newOwner->rb->isKinematic;
        ShapeKey key = keyOf(cs, needHull);
        if (!(key == cs.key)) {
            // Only a ball that stays a ball and already has a usable shape can be resized; other
            // changes end in a new shape below.
            bool resized = false;
            // A ball that only changes size is resized where it stands, keeping its contact pairs.
            if (key.kind == ColliderShape::Sphere && cs.key.kind == ColliderShape::Sphere && cs.key.valid &&
                cs.shape()) {
                auto* ball = static_cast<btSphereShape*>(cs.shape());
                // A shrunk ball's cached contact points lie outside it, on its old surface, and a
                // ball at rest would go on resting on them; the next step finds the new ones. (A
                // grown ball's new points overlap and push it out anyway.)
                if (key.dims.x < ball->getRadius())
                    forgetContactPoints(newOwner ? static_cast<btCollisionObject*>(newOwner->body.get())
                                                 : cs.object.get());
                // Bullet reads the radius from the shape itself, so this takes effect wherever the
                // shape is in use. It comes after the test above, which needs the old radius to
                // compare with.
                ball->setUnscaledRadius(key.dims.x);
                if (newOwner) {
                    // A real mass is at least kMinMass and so never equals -1, which makes
                    // syncBody work out the mass properties again.
                    newOwner->massInWorld = -1;  // new inertia
                    // A compound caches the bounds of its children and would not notice the new
                    // radius, so it is built again. A ball used directly needs only its bounds in
                    // the broadphase refreshed.
                    if (!newOwner->direct)
                        newOwner->partsDirty = true;
                    else if (newOwner->inWorld)
                        world->updateSingleAabb(newOwner->body.get());
                } else if (cs.objectInWorld) {
                    world->updateSingleAabb(cs.object.get());
                }
                resized = true;
            }
            if (!resized) {
                if (newOwner) {
                    // The body still points at the old shape.
                    if (newOwner->inWorld) {
                        world->removeRigidBody(newOwner->body.get());
                        newOwner->inWorld = false;
                    }
                    newOwner->body->setCollisionShape(emptyShapeOf(*newOwner));
                    newOwner->retireCompound(retiredCompounds);
                    newOwner->partsDirty = true;
                }
                // Both holders must let go of the old shape before buildShape retires it; syncBody
                // and syncOwnObject hand out the new one.
                removeOwnObject(cs);
                buildShape(cs, key);
            }
            // Stored even when no shape came out of it, so a mesh without usable triangles is
            // logged once and not on each sync.
            cs.key = key;
        }
        if (newOwner) {
            btTransform lp = localPoseIn(cs, *newOwner);
            // A part shifted within its body makes the pose differ, by exact comparison, and the
            // compound then has to be built again around it.
            if (!(lp == cs.localPose)) {
                cs.localPose = lp;
                newOwner->partsDirty = true;
            }
        }
    }

    // Collects the body's parts in the colliders' order and gives the body their shape: an empty
    // one, the single shape itself, or a compound. Children go into the compound in the same order
    // as into parts, which lets partFor turn a child number into a collider. The body stays out of
    // the world afterwards; syncBody sees that and adds it with the new shape.
    void rebuildBodyShape(BodyState& b) {
        auto& parts = b.parts;  // refilled in its own storage
        parts.clear();
        for (auto& c : colliders)
            if (c->owner == &b && c->shape()) parts.push_back(c.get());
        if (b.inWorld) {
            world->removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        b.retireCompound(retiredCompounds);
        b.direct = false;
        if (parts.empty()) {
            b.body->setCollisionShape(emptyShapeOf(b));
        } else if (parts.size() == 1 && parts[0]->localPose == btTransform::getIdentity()) {
            // One part without an offset needs no compound, which saves a level in each collision
            // test. The flag also tells partFor that a reported index is not a child number.
            b.direct = true;
            b.body->setCollisionShape(parts[0]->shape());
        } else {
            b.compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
            for (ColliderState* p : parts) b.compound->addChildShape(p->localPose, p->shape());
            b.body->setCollisionShape(b.compound.get());
        }
        b.partsDirty = false;
        b.shapeChanged = true;
    }

    // Empties the cached contacts of one object but leaves the manifolds in place, so the pairs
    // live on and the next step refills them. It looks through all manifolds, so its cost grows
    // with the contacts in the world.
    void forgetContactPoints(const btCollisionObject* o) {
        if (!o) return;
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getBody0() == o || m->getBody1() == o) m->clearManifold();
        }
    }

    // Brings one body in line with its component: shape, mass, place and material, and for a
    // dynamic body also gravity, freezes and velocity. It runs for queries too, with forStep
    // false, and must then leave pending forces alone. An inactive body only leaves the world; a
    // dynamic one still has its velocity when it returns.
    void syncBody(BodyState& b, bool forStep, float step) {
        btRigidBody& body = *b.body;
        if (!b.active) {
            if (b.inWorld) {
                world->removeRigidBody(&body);
                b.inWorld = false;
            }
            return;
        }
        Rigidbody& rb = *b.rb;
        bool kinematic = rb.isKinematic;
        int layer = layerOf(rb.object());
        if (b.partsDirty) rebuildBodyShape(b);
        // Which pairs a body may form is settled as it enters the world and depends on its kind
        // and layer, so a change of either means leaving and entering again.
        bool readd = !b.inWorld || b.kinematicInWorld != kinematic || b.layerInWorld != layer;
        if (readd && b.inWorld) {
            world->removeRigidBody(&body);
            b.inWorld = false;
        }
        float mass = std::max(rb.mass, kMinMass);
        if (b.shapeChanged || mass != b.massInWorld || b.kinematicInWorld != kinematic || readd) {
            if (kinematic) {
                body.setMassProps(0, btVector3(0, 0, 0));
                // Kinematic, not static: Bullet then derives its velocity from each move.
                body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                       btCollisionObject::CF_KINEMATIC_OBJECT);
            } else {
                btVector3 inertia(0, 0, 0);
                if (b.parts.empty()) {
                    // An empty shape has no inertia to offer, so a body without parts gets a tenth
                    // of its mass on each axis: a mass of 2 gives 0.2. With zero inertia Bullet
                    // would not let torque turn it.
                    inertia = btVector3(1, 1, 1) * (0.1f * mass);
                } else {
                    body.getCollisionShape()->calculateLocalInertia(mass, inertia);
                }
                body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setMassProps(mass, inertia);
            }
            body.updateInertiaTensor();
            b.massInWorld = mass;
            b.shapeChanged = false;
        }
        // Filled in before addRigidBody below, since entering the world makes Bullet look for
        // overlaps at once and ask the filter about them.
        b.info.body = &b;
        b.info.collider = nullptr;
        b.info.trigger = false;
        b.info.dynamic = !kinematic;
        b.info.layer = layer;

        Vec3 p = rb.transform().position();
        Quat q = rb.transform().rotation();
        btTransform xf(toBt(q), toBt(p));
        if (readd) {
            // Bullet measures a kinematic body's move from its interpolation pose. Setting both
            // poses alike, and clearing a kinematic body's velocity, keeps its entry from looking
            // like a leap at great speed.
            body.setWorldTransform(xf);
            body.setInterpolationWorldTransform(xf);
            if (kinematic) {
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            b.writtenPosition = p;
            b.writtenRotation = q;
            b.written = true;
        } else if (kinematic) {
            // Only the target pose is set: the distance from the interpolation pose becomes the
            // velocity with which the body pushes others during the step.
            body.setWorldTransform(xf);
        } else if (!b.written || p != b.writtenPosition || q != b.writtenRotation) {
            // Game code moved the object: the body jumps there and keeps its velocity.
            body.setWorldTransform(xf);
            body.setInterpolationWorldTransform(xf);
            b.hasPreviousStep = false;  // a jump is shown as a jump, not a slide
            // Remembered as read from the transform, so the exact comparison above stays quiet
            // until something else moves the object.
            b.writtenPosition = p;
            b.writtenRotation = q;
            b.written = true;
            world->updateSingleAabb(&body);
        }

        // A Bullet body has one friction and one bounciness for all its parts: those of its first
        // part, the collider with the lowest sequence. A body without parts gets the default
        // material.
        const PhysicsMaterial mat = b.parts.empty() ? PhysicsMaterial{} : b.parts.front()->collider->material;
        body.setFriction(mat.friction);
        body.setRestitution(mat.bounciness);

        if (readd) {
            // These groups let everything through, which leaves the choice of pairs to PairFilter.
            // The body is then kept from ever sleeping, so new forces, gravity or velocity act at
            // the next step without waking it.
            world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            pristine = false;
            body.forceActivationState(DISABLE_DEACTIVATION);
            b.inWorld = true;
            b.kinematicInWorld = kinematic;
            b.layerInWorld = layer;
        }

        if (kinematic) {
            // Forces asked for while the body is kinematic are taken and dropped, or they would
            // all act at once when it becomes dynamic.
            rb.takePendingForces();
            return;
        }
        // This must come after addRigidBody, which gives a dynamic body the world's own gravity,
        // here zero.
        body.setGravity(rb.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
        // A factor of 0 stops forces and contacts from acting along that axis. It does not touch
        // speed the body already has, so that is multiplied by the same factor: with Y frozen, (3,
        // -2, 1) becomes (3, 0, 1).
        btVector3 linFactor(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1, rb.freezePositionZ ? 0 : 1);
        btVector3 angFactor(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1);
        body.setLinearFactor(linFactor);
        body.setAngularFactor(angFactor);
        body.setLinearVelocity(body.getLinearVelocity() * linFactor);
        btVector3 w = body.getAngularVelocity() * angFactor;
        // Only a step uses up forces; a query between steps would otherwise take them away before
        // they acted.
        if (forStep) {
            body.setDamping(dampingFor(rb.drag, step), dampingFor(rb.angularDrag, step));
            Rigidbody::PendingForces f = rb.takePendingForces();
            // Acceleration is turned into a force with the mass, since Bullet divides by it again:
            // an acceleration of 3 on a mass of 2 is a force of 6.
            body.applyCentralForce(toBt(f.force + f.acceleration * mass));
            body.applyTorque(toBt(f.torque));
            // Angular acceleration would need the inertia to become a torque, so it is added to
            // the spin directly: 10 over a step of 0.02 adds 0.2.
            w += toBt(f.angularAcceleration * step) * angFactor;
        }
        body.setAngularVelocity(clampSpin(w, rb.maxAngularVelocity));
        // The velocity before Bullet applies this step's forces and contacts, kept for the
        // relative velocity that contact handlers get.
        b.preStepVelocity = toVec(body.getLinearVelocity());
    }

    // Shortens the spin to the limit and keeps its axis: (0, 6, 0) with a limit of 3 becomes (0,
    // 3, 0). A negative limit means none. It is applied before the step and again in writeBack, as
    // contacts can speed a body up.
    static btVector3 clampSpin(const btVector3& w, float maxSpin) {
        btScalar len = w.length();
        if (maxSpin >= 0 && len > maxSpin && len > 0) return w * (maxSpin / len);
        return w;
    }

    // Handles colliders that are not part of a body: fixed ones and triggers. An inactive
    // collider, one that joined a body or one without a shape has its separate object removed.
    void syncOwnObject(ColliderState& cs) {
        bool wanted = cs.active && !cs.owner && cs.shape();
        if (!wanted) {
            removeOwnObject(cs);
            return;
        }
        if (!cs.object) {
            cs.object = std::make_unique<btCollisionObject>();
            cs.object->setUserPointer(&cs.info);
        }
        btCollisionObject& obj = *cs.object;
        bool moving = cs.follows != nullptr;
        int layer = layerOf(cs.collider->object());
        int flags = (cs.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
                    (moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
        // These values are settled when an object enters the world, so a change means adding it
        // anew. The comparison needs what the last sync stored and so has to come before cs.info
        // is overwritten below.
        bool readd = !cs.objectInWorld || obj.getCollisionFlags() != flags || cs.info.layer != layer ||
                     obj.getCollisionShape() != cs.shape() || cs.info.body != cs.follows ||
                     cs.info.trigger != cs.trigger;
        if (readd) removeOwnObject(cs);
        cs.info.collider = &cs;
        cs.info.body = cs.follows;
        cs.info.trigger = cs.trigger;
        cs.info.dynamic = false;
        cs.info.layer = layer;
        btTransform pose = worldPoseOf(cs);
        // An object that did not move costs no broadphase work. A pose that was never set counts
        // as moved.
        bool moved = !cs.poseValid || !(pose == cs.lastPose);
        if (moved || readd) {
            obj.setWorldTransform(pose);
            obj.setInterpolationWorldTransform(pose);
            cs.lastPose = pose;
            cs.poseValid = true;
        }
        obj.setFriction(cs.collider->material.friction);
        obj.setRestitution(cs.collider->material.bounciness);
        if (readd) {
            // Shape and flags go in while the object is outside the world, because its bounds and
            // pairs are worked out as it is added.
            obj.setCollisionShape(cs.shape());
            obj.setCollisionFlags(flags);
            world->addCollisionObject(&obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            pristine = false;
            // Fixed objects sleep, so Bullet never refreshes their bounds on its own.
            obj.forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            cs.objectInWorld = true;
        } else if (moved) {
            world->updateSingleAabb(&obj);
        }
    }

    // ---- after the step ----

    static bool finite(const btVector3& v) {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    }
    static bool finite(const btQuaternion& q) {
        return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
    }

    // A body the solver drove to infinity or NaN would poison every object it touches: it is
    // put back where it last was, held still, and the world reports the fault once.
    void stopNonFinite(BodyState& b) {
        btRigidBody& body = *b.body;
        Transform& tr = b.rb->transform();
        // The recorded pose is finite, because writeBack checks a pose before it records it. A
        // body with no recorded step, new or just moved by game code, goes to the origin without
        // rotation.
        const Vec3 at = b.hasPreviousStep ? b.stepPosition[1] : Vec3(0);
        const Quat turn = b.hasPreviousStep ? b.stepRotation[1] : Quat(1, 0, 0, 0);
        body.setWorldTransform(btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(at.x, at.y, at.z)));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Mass zero makes the body immovable for Bullet. massInWorld is left alone, so an
        // unchanged mass by itself does not make the next sync give the mass back.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        tr.setPosition(at);
        tr.setRotation(turn);
        if (!faulted)
            log::error("Physics: the body of '" + b.rb->object().name +
                       "' left the range of numbers (a size, scale or force far too large); the run stops");
        // Later bodies are stopped too but not logged again until sceneLoaded clears the flag.
        faulted = true;
    }

    // Copies the results of a step to the transforms and records them for afterPhysics. It must
    // run before collectNewContacts, which needs the velocities of kinematic bodies stored here.
    void writeBack() {
        for (auto& bp : bodies) {
            BodyState& b = *bp;
            if (!b.inWorld) continue;
            btRigidBody& body = *b.body;
            if (b.kinematicInWorld) {
                // A kinematic body's velocity comes from its move and is known only after the
                // step, unlike a dynamic one's, which syncBody stored before it. Its transform is
                // the source of that move, so nothing is written to it.
                b.preStepVelocity = toVec(body.getLinearVelocity());
                continue;
            }
            body.setAngularVelocity(clampSpin(body.getAngularVelocity(), b.rb->maxAngularVelocity));
            const btTransform& t = body.getWorldTransform();
            Transform& tr = b.rb->transform();
            if (!finite(t.getOrigin()) || !finite(t.getRotation()) || !finite(body.getLinearVelocity())) {
                stopNonFinite(b);
                continue;
            }
            tr.setPosition(toVec(t.getOrigin()));
            tr.setRotation(toQuat(t.getRotation()));
            // The newest pose moves to the older slot. After a first step or a jump both slots get
            // the same pose, so the object does not slide in from elsewhere.
            b.stepPosition[0] = b.hasPreviousStep ? b.stepPosition[1] : tr.position();
            b.stepRotation[0] = b.hasPreviousStep ? b.stepRotation[1] : tr.rotation();
            b.stepPosition[1] = tr.position();
            b.stepRotation[1] = tr.rotation();
            b.hasPreviousStep = true;
            // Read back from the transform and not taken from Bullet: setting a world position
            // under a parent may round it, and syncBody compares exactly.
            b.writtenPosition = tr.position();
            b.writtenRotation = tr.rotation();
            b.written = true;
            world->updateSingleAabb(&body);  // queries between steps see the new pose
        }
    }

    // Finds the collider behind one side of a contact or a ray hit. A separate object knows its
    // collider. For a compound the index picks the child, but a body with a direct shape is
    // answered before that, since the index may then be a triangle number or mean nothing. An
    // index out of range gives the first part.
    ColliderState* partFor(const ObjectInfo& info, int index) const {
        if (info.collider) return info.collider;
        if (!info.body || info.body->parts.empty()) return nullptr;
        const auto& parts = info.body->parts;
        if (info.body->direct) return parts.front();
        if (index >= 0 && size_t(index) < parts.size()) return parts[size_t(index)];
        return parts.front();
    }

    Rigidbody* bodyOf(const ColliderState& cs) const {
        if (cs.owner) return cs.owner->rb;
        if (cs.follows) return cs.follows->rb;
        return nullptr;
    }

    Vec3 velocityOf(const ColliderState& cs) const {
        // A trigger takes the velocity of the body it follows; a fixed collider has neither link
        // and counts as standing still.
        const BodyState* b = cs.owner ? cs.owner : cs.follows;
        return b ? b->preStepVelocity : Vec3(0);
    }

    // One touching pair, from the moment it is found until both sides have been told. The side
    // called a is the collider with the lower sequence, and the impulse is stored as a feels it.
    // Colliders and bodies are kept as handles because an earlier handler may destroy them before
    // this event's turn.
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

    // Room for a level's usual contacts from the start, so the first busy step allocates nothing.
    void reserveContactStorage() {
        constexpr std::size_t kPairs = 64;  // the ball shower keeps 40
        constexpr std::size_t kPointsPerPair = 8;  // two manifolds' worth
        // The slots are made for real, not just reserved, so each one's point list can be given
        // its own room.
        pairSlots.resize(kPairs);
        for (PairSlot& slot : pairSlots) slot.event.points.reserve(kPointsPerPair);
        pairOrder.reserve(kPairs);
        touching.reserve(kPairs);
        touchingNext.reserve(kPairs);
        freshEvents.reserve(kPairs);
        deliverList.reserve(16);
        queryObjects.reserve(kPairs);
        queryFound.reserve(kPairs);
        contactA.points.reserve(kPointsPerPair);
        contactB.points.reserve(kPointsPerPair);
    }

    // Returns the event of a pair of colliders, or starts one and sets fresh so that the caller
    // fills in the rest. Points of one pair can come from several manifolds, so the slots in use
    // are searched when the last one does not match.
    Event& pairEvent(const std::pair<uint64_t, uint64_t>& key, bool& fresh) {
        // A manifold's points belong to one pair as a rule: look at the last one first.
        if (pairCount > 0 && pairSlots[pairCount - 1].key == key) {
            fresh = false;
            return pairSlots[pairCount - 1].event;
        }
        for (std::size_t i = 0; i < pairCount; ++i)
            if (pairSlots[i].key == key) {
                fresh = false;
                return pairSlots[i].event;
            }
        // Growing moves the slots, so a reference from an earlier call may go stale;
        // collectNewContacts takes pointers only once gathering is done. A reused slot keeps the
        // memory of its points.
        if (pairCount == pairSlots.size()) pairSlots.emplace_back();
        PairSlot& slot = pairSlots[pairCount++];
        slot.key = key;
        slot.event.points.clear();
        slot.event.impulseOnA = Vec3(0);
        fresh = true;
        return slot.event;
    }

    // The pairs that touch after this step and were not touching before it, by collider sequence.
    const std::vector<Event*>& collectNewContacts() {
        // Pairs that go on touching are gathered along with the new ones, as they must stay in the
        // touching list to keep from being reported again. A pair that parts and meets again is
        // new again.
        pairCount = 0;
        int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            ObjectInfo* i0 = infoOf(m->getBody0());
            ObjectInfo* i1 = infoOf(m->getBody1());
            if (!i0 || !i1) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // Bullet keeps cached points while surfaces are a little apart. A gap of 0.005
                // still counts as touching here, with a positive separation; one of 0.015 does
                // not.
                if (pt.getDistance() > kTouchDistance) continue;
                ColliderState* c0 = partFor(*i0, pt.m_index0);
                ColliderState* c1 = partFor(*i1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                Vec3 normal = toVec(pt.m_normalWorldOnB);  // from body 1 towards body 0
                // Bullet may hold the two bodies in either order. Putting the lower sequence first
                // gives a pair a single key, and the normal is turned along with it so that it
                // points to a.
                bool swap = c1->seq < c0->seq;
                ColliderState* a = swap ? c1 : c0;
                ColliderState* b = swap ? c0 : c1;
                if (swap) normal = -normal;
                bool fresh = false;
                Event& e = pairEvent({a->seq, b->seq}, fresh);
                if (fresh) {
                    e.trigger = a->trigger || b->trigger;
                    e.a = a->handle;
                    e.b = b->handle;
                    e.bodyA = bodyOf(*a);
                    e.bodyB = bodyOf(*b);
                    e.velocityA = velocityOf(*a);
                    e.velocityB = velocityOf(*b);
                }
                Vec3 mid = (toVec(pt.getPositionWorldOnA()) + toVec(pt.getPositionWorldOnB())) * 0.5f;
                e.points.push_back({mid, normal, pt.getDistance()});
                // Bullet's impulse is a length along the normal, so 3 with a normal of (0, 1, 0)
                // adds (0, 3, 0) for a. The sum runs over the pair's points and leaves friction
                // out.
                e.impulseOnA += normal * pt.getAppliedImpulse();
            }
        }
        // The indices are sorted instead of the slots, which hold point lists. The order is needed
        // twice: the binary search in the next step wants a sorted list, and handlers are then
        // called in an order that does not depend on Bullet's.
        pairOrder.clear();
        for (std::size_t i = 0; i < pairCount; ++i) pairOrder.push_back(i);
        std::sort(pairOrder.begin(), pairOrder.end(),
                  [this](std::size_t x, std::size_t y) { return pairSlots[x].key < pairSlots[y].key; });
        touchingNext.clear();
        freshEvents.clear();
        for (std::size_t i : pairOrder) {
            const auto& key = pairSlots[i].key;
            touchingNext.push_back(key);
            // With (1, 2) and (1, 4) touching before and (1, 2) and (3, 4) now, only (3, 4) is
            // fresh. The swap afterwards hands the old list's memory to the next step.
            if (!std::binary_search(touching.begin(), touching.end(), key)) freshEvents.push_back(&pairSlots[i].event);
        }
        touching.swap(touchingNext);
        return freshEvents;
    }

    // Every live component of the collider's object, then of its body's object when that differs.
    template <class Fn>
    void deliver(Collider& self, Rigidbody* body, const Handle<Collider>& guardA, const Handle<Collider>& guardB,
                 Fn&& fn) {
        Object* objects[2] = {&self.object(), nullptr};
        // The body's object is added only when it differs, or its components would be told twice.
        if (body && &body->object() != objects[0]) objects[1] = &body->object();
        for (Object* o : objects) {
            if (!o) continue;
            // A snapshot, since a handler may add or remove components; its storage is kept.
            deliverList.assign(o->components().begin(), o->components().end());
            for (auto& c : deliverList) {
                // The guards refer to the event's own handles, so they turn empty once a collider
                // is gone, and the remaining components are skipped.
                if (!guardA || !guardB) break;
                // An earlier handler may have removed or switched off this component since the
                // snapshot; the shared pointer keeps it alive, but it is no longer called.
                if (!c->created() || c->destroyPending() || !c->enabled) continue;
                fn(*c);
            }
            deliverList.clear();
            if (!guardA || !guardB) return;
        }
    }

    // Handlers run between steps and may not step the world; the events stay put meanwhile.
    void dispatchEvents(const std::vector<Event*>& events) {
        // Side a is told first, then side b, with the handles checked again in between because a's
        // handlers may have destroyed either collider. A pair with a trigger is told only who the
        // other is; a solid pair gets the points, velocity and impulse.
        for (Event* event : events) {
            Event& e = *event;
            if (!e.a || !e.b) continue;
            if (e.trigger) {
                deliver(*e.a, e.bodyA.get(), e.a, e.b, [&](Component& c) { c.onTriggerEnter(*e.b); });
                if (!e.a || !e.b) continue;
                deliver(*e.b, e.bodyB.get(), e.a, e.b, [&](Component& c) { c.onTriggerEnter(*e.a); });
                continue;
            }
            Contact& ca = contactA;
            ca.other = Handle<Object>(&e.b->object());
            ca.otherCollider = e.b.get();
            ca.thisCollider = e.a.get();
            ca.otherRigidbody = e.bodyB.get();
            ca.points.assign(e.points.begin(), e.points.end());
            ca.relativeVelocity = e.velocityB - e.velocityA;
            ca.impulse = e.impulseOnA;
            deliver(*e.a, e.bodyA.get(), e.a, e.b, [&](Component& c) { c.onContact(ca); });
            if (!e.a || !e.b) continue;
            Contact& cb = contactB;
            cb.other = Handle<Object>(&e.a->object());
            cb.otherCollider = e.a.get();
            cb.thisCollider = e.b.get();
            cb.otherRigidbody = e.bodyA.get();
            cb.points.assign(e.points.begin(), e.points.end());
            // The event is stored as a sees it, so for b the normals, the relative velocity and
            // the impulse are all reversed: a push of (0, 3, 0) on a is (0, -3, 0) on b.
            for (auto& p : cb.points) p.normal = -p.normal;
            cb.relativeVelocity = e.velocityA - e.velocityB;
            cb.impulse = -e.impulseOnA;
            deliver(*e.b, e.bodyB.get(), e.a, e.b, [&](Component& c) { c.onContact(cb); });
        }
    }

    // ---- queries ----

    void candidates(const btCollisionObject* o, std::vector<ColliderState*>& out) const {
        // A broadphase hit on a body says only that its bounds as a whole overlap, so all its
        // parts become candidates and the caller tests each.
        ObjectInfo* info = infoOf(o);
        if (!info) return;
        if (info->collider) {
            out.push_back(info->collider);
        } else if (info->body) {
            for (ColliderState* p : info->body->parts) out.push_back(p);
        }
    }

    // Here the layer of the collider's own object counts, while the pairs of a body are filtered
    // by the layer of the body's object.
    bool accepts(const ColliderState& cs, uint32_t mask, QueryTriggers triggers) const {
        if (!cs.active) return false;
        if ((mask & layerBit(layerOf(cs.collider->object()))) == 0) return false;
        return !(cs.trigger && triggers == QueryTriggers::Ignore);
    }
};

void BodyState::retireCompound(std::vector<std::unique_ptr<btCompoundShape>>& bin) {
    if (compound) bin.push_back(std::move(compound));
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_((bullet_memory::installed(), std::make_unique<Impl>())) {
    // Two touching materials use the mean of their values, not the product.
    gCalculateCombinedFrictionCallback = &meanFriction;
    // Both callbacks are global variables of Bullet and apply to each world in the process. The
    // call to bullet_memory::installed comes before Impl is made, and so before Bullet allocates
    // anything for this world.
    gCalculateCombinedRestitutionCallback = &meanRestitution;
}

// Components can outlive the world, so their pointers into the states are cleared while the states
// still exist. The Bullet world goes first, as it points at the bodies inside those states.
PhysicsWorld::~PhysicsWorld() {
    impl_->destroyWorld();
    for (auto& c : impl_->colliders) c->collider->setPhysicsState(nullptr);
    for (auto& b : impl_->bodies) b->rb->setPhysicsState(nullptr);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
// Takes effect at the next sync, when syncBody gives it to each dynamic body that uses gravity.
void PhysicsWorld::setGravity(const Vec3& g) { impl_->gravity = g; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::info("Physics layers run from 0 to 31; ignored a collision setting for " + std::to_string(a) + " and " +
                  std::to_string(b));
        return;
    }
    // Both rows are changed so that a pair reads the same in either order; for layers 3 and 5
    // these are bit 5 of row 3 and bit 3 of row 5.
    uint32_t* m = impl_->matrix;
    uint32_t before = m[a];
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    // A call that changes nothing must not cost a refilter, which drops the cached contacts. Row a
    // alone shows the change, because the two rows agree.
    if (m[a] != before) impl_->refilter = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return ((impl_->matrix[a] >> b) & 1u) != 0;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

// Works in two passes: the broadphase picks objects whose bounds overlap a box around the ball,
// then closestPoint gives the true distance. Results come in order of sequence.
void PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                 QueryTriggers triggers) {
    out.clear();
    // The negated comparison makes a NaN radius fail too. A radius of zero is allowed and asks
    // about a single point.
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z))
        return;
    // Objects may have moved since the last step, so Bullet is brought up to date first, without
    // using up forces.
    impl_->sync(false, impl_->lastStep);
    struct Hits final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* objects;
        bool process(const btBroadphaseProxy* p) override {
            objects->push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } hits;
    hits.objects = &impl_->queryObjects;
    hits.objects->clear();
    // Padded, so bounds that only touch the ball through rounding are still looked at.
    Vec3 reach(radius + 1e-3f);
    impl_->world->getBroadphase()->aabbTest(toBt(center - reach), toBt(center + reach), hits);
    std::vector<ColliderState*>& found = impl_->queryFound;
    found.clear();
    for (const btCollisionObject* o : *hits.objects) impl_->candidates(o, found);
    // Sorting puts equal entries side by side, as unique needs, and makes the result independent
    // of the broadphase's tree.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Touching counts, so allow for rounding in the closest point.
    float limit = radius * (1 + 1e-5f) + 1e-6f;
    for (ColliderState* cs : found) {
        if (!impl_->accepts(*cs, layerMask, triggers)) continue;
        Vec3 cp = cs->collider->closestPoint(center);
        // A centre inside a convex mesh is its own closest point, so the distance is 0 and it
        // counts. Inside a non-convex mesh the distance to the surface decides.
        if (glm::length(cp - center) <= limit) out.push_back(cs->collider);
    }
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
    float len = glm::length(direction);
    // The direction needs no unit length but must not be zero, and the negations turn away NaN as
    // well. An infinite maxDistance passes and is cut to kMaxRayLength below.
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return false;
    impl_->sync(false, impl_->lastStep);
    Vec3 dir = direction / len;
    float reach = std::min(maxDistance, kMaxRayLength);
    btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
    struct Nearest final : btCollisionWorld::RayResultCallback {
        const Impl* impl;
        uint32_t mask;
        QueryTriggers triggers;
        ColliderState* best = nullptr;
        btVector3 normal{0, 0, 0};
        // Hits come in no fixed order, so only one nearer than the best so far is taken. The
        // returned fraction is how far Bullet need search on; a refused collider returns the old
        // one and so does not hide what lies behind it.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            ObjectInfo* info = infoOf(r.m_collisionObject);
            if (!info) return m_closestHitFraction;
            // Without shape details the index is -1, which partFor answers with a body's first
            // part.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderState* cs = impl->partFor(*info, child);
            if (!cs || !impl->accepts(*cs, mask, triggers)) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = cs;
            // Some shapes report the normal in the object's own space, and the object's rotation
            // then turns it to world space.
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.triggers = triggers;
    impl_->world->rayTest(from, to, cb);
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    // The fraction is a share of the shortened ray: 0.25 of 40 metres is 10.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    // A zero normal is passed on as it is, since normalizing would divide by zero.
    hit.normal = toVec(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
    return true;
}

PhysicsStats PhysicsWorld::stats() const {
    return {impl_->colliders.size(), impl_->bodies.size(), impl_->touching.size()};
}

void PhysicsWorld::physicsStep(Engine&, float stepSeconds) {
    // A zero, negative or NaN step is ignored. Below, the clock is read only when timing is
    // switched on, and the seconds add up over the steps.
    if (!(stepSeconds > 0)) return;
    if (!timeSteps_) return step(stepSeconds);
    const auto t0 = std::chrono::steady_clock::now();
    step(stepSeconds);
    stepSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Handlers run last, after writeBack, so they see the transforms as the step left them. The sync
// must come first, or changes made by the game since the last step would miss this one.
void PhysicsWorld::step(float stepSeconds) {
    Impl& m = *impl_;
    m.lastStep = stepSeconds;
    m.sync(true, stepSeconds);
    // One step of exactly this length: no substeps, no interpolated motion states.
    m.pristine = false;
    m.world->stepSimulation(stepSeconds, 0, stepSeconds);
    m.writeBack();
    m.dispatchEvents(m.collectNewContacts());
}

// Frames fall between physics steps: a moving body is shown where it is at the frame's game time,
// between its last two step poses, so motion stays smooth whatever the frame rate. The body itself
// keeps its true pose.
void PhysicsWorld::afterPhysics(Engine& engine) {
    if (!interpolate) return;
    const float alpha = engine.time().physicsAlpha();
    for (auto& bp : impl_->bodies) {
        BodyState& b = *bp;
        // Kinematic bodies are placed by game code and need no blending. After a jump there is no
        // previous pose, so the transform stays where the game put it.
        if (!b.inWorld || b.kinematicInWorld || !b.hasPreviousStep || !b.written) continue;
        Transform& tr = b.rb->transform();
        // Moved by game code since the step: that position wins.
        if (tr.position() != b.writtenPosition || tr.rotation() != b.writtenRotation) continue;
        // With step positions 1 and 2 and an alpha of 0.25 the object is shown at 1.25, so what is
        // seen trails the simulation by up to one step.
        tr.setPosition(glm::mix(b.stepPosition[0], b.stepPosition[1], alpha));
        tr.setRotation(glm::slerp(b.stepRotation[0], b.stepRotation[1], alpha));
        // The shown pose is recorded as our own; otherwise the next sync would take it for a move
        // by game code and set the body back to it.
        b.writtenPosition = tr.position();
        b.writtenRotation = tr.rotation();
    }
}

void PhysicsWorld::sceneUnloading(Engine&) {}

bool PhysicsWorld::faulted() const { return impl_->faulted; }

// A fresh Bullet world per scene, so a scene plays the same however many times it was loaded. The
// first scene gets the one made with this system: building the collision configuration's pools
// again would only cost start-up time.
void PhysicsWorld::sceneLoaded(Engine&) {
    if (!impl_->pristine) {
        impl_->destroyWorld();
        impl_->createWorld();
    }
    impl_->faulted = false;
}

// Moves what is stored in world coordinates by the same offset, so that resting contacts and
// motion carry on. Velocities, rotations and local poses need no change.
void PhysicsWorld::worldShifted(Engine&, const Vec3& offset) {
    Impl& m = *impl_;
    const btVector3 d = toBt(offset);
    btCollisionObjectArray& objects = m.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        btTransform t = o->getWorldTransform();
        t.setOrigin(t.getOrigin() + d);
        o->setWorldTransform(t);
        // Kinematic bodies take their velocity from the move since this pose: it moves as well.
        btTransform it = o->getInterpolationWorldTransform();
        it.setOrigin(it.getOrigin() + d);
        o->setInterpolationWorldTransform(it);
        // Sleeping objects would otherwise keep their bounds at the old place.
        m.world->updateSingleAabb(o);
    }
    for (auto& bp : m.bodies) {
        BodyState& b = *bp;
        // Both step poses move together, so blending does not sweep across the offset.
        for (Vec3& p : b.stepPosition) p += offset;
        // The transform already moved (it may show a pose between steps); it is not a jump.
        if (b.written) b.writtenPosition = b.rb->transform().position();
    }
    // Lets the next syncOwnObject compare against the shifted place and not the one before it.
    for (auto& c : m.colliders)
        if (c->poseValid) c->lastPose.setOrigin(c->lastPose.getOrigin() + d);
    btDispatcher& dispatcher = *m.dispatcher;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            btManifoldPoint& pt = manifold->getContactPoint(j);
            // Cached contacts hold world positions as well; the points they keep relative to the
            // bodies stay valid.
            pt.m_positionWorldOnA += d;
            pt.m_positionWorldOnB += d;
        }
    }
}

// Only registers the collider; its shape and Bullet object are made at the next sync. A collider
// that already has a state is left alone.
void PhysicsWorld::addCollider(Collider& c) {
    if (c.physicsState()) return;
    auto cs = std::make_unique<ColliderState>();
    cs->collider = &c;
    cs->handle = Handle<Collider>(&c);
    cs->seq = c.sequence();
    c.setPhysicsState(cs.get());
    Impl::insertBySeq(impl_->colliders, std::move(cs));
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderState* cs = c.physicsState();
    if (!cs) return;
    // Bullet must let go of the shape, both inside a body and as a separate object, before the
    // last line frees the state that owns it.
    impl_->detachPart(*cs);
    impl_->removeOwnObject(*cs);
    c.setPhysicsState(nullptr);
    std::erase_if(impl_->colliders, [&](const auto& x) { return x.get() == cs; });
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.physicsState()) return;
    // Read before the state is attached and then handed to the Bullet body, so velocities set
    // before registration are not lost.
    Vec3 v = rb.velocity(), w = rb.angularVelocity();
    auto bs = std::make_unique<BodyState>();
    bs->rb = &rb;
    bs->seq = rb.sequence();
    bs->empty = std::make_unique<btEmptyShape>();
    // Mass and inertia of 1 serve only until syncBody sets the real ones as the body enters the
    // world. The null is the motion state: poses are copied by hand in both directions.
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, bs->empty.get(), btVector3(1, 1, 1));
    bs->body = std::make_unique<btRigidBody>(ci);
    bs->body->setUserPointer(&bs->info);
    bs->body->setLinearVelocity(toBt(v));
    bs->body->setAngularVelocity(toBt(w));
    bs->info.body = bs.get();
    rb.setPhysicsState(bs.get());
    // The first body on an object keeps the entry; a second one is simulated but gets no colliders
    // while the first is registered.
    impl_->bodyByObject.try_emplace(&rb.object(), bs.get());
    Impl::insertBySeq(impl_->bodies, std::move(bs));
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyState* bs = rb.physicsState();
    if (!bs) return;
    Impl& m = *impl_;
    if (bs->inWorld) {
        m.world->removeRigidBody(bs->body.get());
        bs->inWorld = false;
    }
    // The colliders outlive the body, so each link to it is cut, including the one in ObjectInfo
    // that the filter and contact code read. A trigger whose info names this body also leaves the
    // world, to be added at the next sync in its new role.
    for (auto& c : m.colliders) {
        if (c->owner == bs) c->owner = nullptr;  // static from the next step on
        if (c->follows == bs) c->follows = nullptr;
        if (c->info.body == bs) {
            m.removeOwnObject(*c);
            c->info.body = nullptr;
        }
    }
    auto it = m.bodyByObject.find(&rb.object());
    // The entry may belong to another body on the same object, and then it stays.
    if (it != m.bodyByObject.end() && it->second == bs) {
        m.bodyByObject.erase(it);
        // Another body on the same object takes over.
        for (auto& b : m.bodies)
            if (b.get() != bs && &b->rb->object() == &rb.object()) {
                m.bodyByObject.emplace(&rb.object(), b.get());
                break;
            }
    }
    rb.setPhysicsState(nullptr);
    // Frees the state with its Bullet body and compound, so this comes after everything that reads
    // bs.
    std::erase_if(m.bodies, [&](const auto& x) { return x.get() == bs; });
}

}  // namespace tovrel
