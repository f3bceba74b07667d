#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/physics/BulletMemory.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"
#include "engine/services/Log.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// With friction 0.2 against 0.6 this gives 0.4, where Bullet's own product would give 0.12.
btScalar meanFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar meanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    ObjectInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    ObjectInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return a && b && pairAllowed(*a, *b, matrix);
}

using Impl = PhysicsWorld::Impl;

Impl::Impl() {
    std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
    filter.matrix = matrix;
    createWorld();
    reserveContactStorage();
    // Room for the ball shower's bodies and the level around them, so a body that joins in the
    // middle of play does not move the lists.
    colliders.reserve(256);
    bodies.reserve(256);
}

Impl::~Impl() { destroyWorld(); }

void Impl::createWorld() {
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
    world->setForceUpdateAllAabbs(false);
    growPairCache();
    world->getPairCache()->setOverlapFilterCallback(&filter);
    pristine = true;
}

// Bullet's list of overlapping pairs and its hash table double from two as pairs appear, in the
// middle of play: they are grown here to a busy level's size, by pairs of stand-in proxies added
// and taken away again. Pairs are kept in the order they were added whatever the table's size.
void Impl::growPairCache() {
    constexpr int kPairs = kPairPool;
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

void Impl::destroyWorld() {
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
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    touching.clear();
}

void Impl::detachPart(ColliderState& cs) {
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

btCollisionShape* Impl::emptyShapeOf(BodyState& b) {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    return b.empty.get();
}

void Impl::removeOwnObject(ColliderState& cs) {
    cs.settled = false;
    if (cs.objectInWorld) {
        world->removeCollisionObject(cs.object.get());
        cs.objectInWorld = false;
    }
}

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


PhysicsStats PhysicsWorld::stats() const {
    return {impl_->colliders.size(), impl_->bodies.size(), impl_->touching.size()};
}

void PhysicsWorld::physicsStep(Engine&, float stepSeconds) {
    if (!(stepSeconds > 0)) return;
    if (timing_ != StepTiming::WorldSteps) return step(stepSeconds);
    const auto t0 = std::chrono::steady_clock::now();
    step(stepSeconds);
    stepSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PhysicsWorld::step(float stepSeconds) {
    Impl& m = *impl_;
    m.lastStep = stepSeconds;
    m.sync(true, stepSeconds);
    // One step of exactly this length: no substeps, no interpolated motion states.
    m.pristine = false;
    if (timing_ == StepTiming::BulletSteps) {
        const auto t0 = std::chrono::steady_clock::now();
        m.world->stepSimulation(stepSeconds, 0, stepSeconds);
        bulletStepSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } else {
        m.world->stepSimulation(stepSeconds, 0, stepSeconds);
    }
    m.writeBack();
    m.dispatchEvents(m.collectNewContacts());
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
    bounds_.reset();
}

void PhysicsWorld::worldShifted(Engine&, const Vec3& offset) {
    if (bounds_) {
        bounds_->min += offset;
        bounds_->max += offset;
    }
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
        m.world->updateSingleAabb(o);
    }
    for (auto& bp : m.bodies) {
        BodyState& b = *bp;
        for (Vec3& p : b.stepPosition) p += offset;
        // The transform already moved (it may show a pose between steps); it is not a jump.
        if (b.written) b.writtenPosition = b.rb->transform().position();
    }
    for (auto& c : m.colliders)
        if (c->poseValid) c->lastPose.setOrigin(c->lastPose.getOrigin() + d);
    btDispatcher& dispatcher = *m.dispatcher;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            btManifoldPoint& pt = manifold->getContactPoint(j);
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
    Vec3 v = rb.velocity(), w = rb.angularVelocity();
    auto bs = std::make_unique<BodyState>();
    bs->rb = &rb;
    bs->seq = rb.sequence();
    bs->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, bs->empty.get(), btVector3(1, 1, 1));
    bs->body = std::make_unique<btRigidBody>(ci);
    bs->body->setUserPointer(&bs->info);
    bs->body->setLinearVelocity(toBt(v));
    bs->body->setAngularVelocity(toBt(w));
    bs->info.body = bs.get();
    rb.setPhysicsState(bs.get());
    impl_->bodyByObject.try_emplace(&rb.object(), bs.get());
    ++impl_->bodiesEpoch;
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
    for (auto& c : m.colliders) {
        if (c->owner == bs) c->owner = nullptr;  // static from the next step on
        if (c->follows == bs) c->follows = nullptr;
        if (c->info.body == bs) {
            m.removeOwnObject(*c);
            c->info.body = nullptr;
        }
    }
    auto it = m.bodyByObject.find(&rb.object());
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
    std::erase_if(m.bodies, [&](const auto& x) { return x.get() == bs; });
    ++m.bodiesEpoch;
}

}  // namespace tovrel
