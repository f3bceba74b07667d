/*
 * Turns Bullet's contact manifolds into one event per touching collider pair and hands the new
 * ones to components. collectNewContacts walks the manifolds after a step, groups their points in
 * pairSlots through pairEvent, and compares the sorted keys with those of its previous call, so a
 * pair is reported when it starts to touch and not while it stays. dispatchEvents then calls the
 * trigger or contact handlers of both sides through deliver. The events live in pairSlots, so they
 * must be dispatched before the next collection reuses the slots.
 */
#include <algorithm>

#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// Surfaces closer than this touch (metres).
constexpr float kTouchDistance = 0.01f;

}  // namespace

using Impl = PhysicsWorld::Impl;

// A collider with a Bullet object of its own is the answer by itself. For a body, the index is
// that of a compound child, and children are added in the order of parts, so child 2 is parts[2].
// A direct body has no compound, so its index says nothing. An index outside the list, such as -1,
// falls back to the first part.
ColliderState* Impl::partFor(const ObjectInfo& info, int index) const {
    if (info.collider) return info.collider;
    if (!info.body || info.body->parts.empty()) return nullptr;
    const auto& parts = info.body->parts;
    if (info.body->direct) return parts.front();
    if (index >= 0 && size_t(index) < parts.size()) return parts[size_t(index)];
    return parts.front();
}

// The owner is the body whose shape holds the collider; a trigger has none and gives the body it
// follows. Null means the collider belongs to no body.
Rigidbody* Impl::bodyOf(const ColliderState& cs) const {
    if (cs.owner) return cs.owner->rb;
    if (cs.follows) return cs.follows->rb;
    return nullptr;
}

// Uses the velocity syncBody saved before the step, since the solver has already changed the
// body's current one when contacts are read.
Vec3 Impl::velocityOf(const ColliderState& cs) const {
    const BodyState* b = cs.owner ? cs.owner : cs.follows;
    return b ? b->preStepVelocity : Vec3(0);
}

// Room for a level's usual contacts from the start, so the first busy step allocates nothing.
void Impl::reserveContactStorage() {
    constexpr std::size_t kPairs = 64;  // the ball shower keeps 40
    constexpr std::size_t kPointsPerPair = 8;  // two manifolds' worth
    // Resized, not reserved, because a slot must exist before its points can get storage;
    // pairCount says how many are in use.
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

// Finds the pair's slot or takes the next one; fresh tells the caller to fill in the fields that
// are set once per pair. The reference holds only until the next call, which may grow pairSlots
// and move the events.
Impl::Event& Impl::pairEvent(const std::pair<uint64_t, uint64_t>& key, bool& fresh) {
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
    // Slots past pairCount are left from busier steps and keep their point storage, so the vector
    // grows only when all are in use.
    if (pairCount == pairSlots.size()) pairSlots.emplace_back();
    PairSlot& slot = pairSlots[pairCount++];
    slot.key = key;
    slot.event.points.clear();
    slot.event.impulseOnA = Vec3(0);
    fresh = true;
    return slot.event;
}

// The pairs that touch after this step and were not touching before it, by collider sequence.
const std::vector<Impl::Event*>& Impl::collectNewContacts() {
    pairCount = 0;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        ObjectInfo* i0 = infoOf(m->getBody0());
        ObjectInfo* i1 = infoOf(m->getBody1());
        if (!i0 || !i1) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet also keeps points for surfaces that are near but still apart, and gives
            // overlap as a negative distance: 0.02 is dropped, -0.005 counts.
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderState* c0 = partFor(*i0, pt.m_index0);
            ColliderState* c1 = partFor(*i1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Vec3 normal = toVec(pt.m_normalWorldOnB);  // from body 1 towards body 0
            // The lower sequence becomes a, so a pair has one key whichever way round Bullet holds
            // it. Sequences 7 and 3 give {3, 7}, and the normal is turned with them so that it
            // still points from b towards a.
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
            // The normal points towards a, so the sum is the push on a. Friction is not in it.
            e.impulseOnA += normal * pt.getAppliedImpulse();
        }
    }
    // Indices are sorted instead of slots, so the events stay where they are. The order also
    // leaves touchingNext sorted, which the binary search needs at the next call.
    pairOrder.clear();
    for (std::size_t i = 0; i < pairCount; ++i) pairOrder.push_back(i);
    std::sort(pairOrder.begin(), pairOrder.end(),
              [this](std::size_t x, std::size_t y) { return pairSlots[x].key < pairSlots[y].key; });
    touchingNext.clear();
    freshEvents.clear();
    for (std::size_t i : pairOrder) {
        const auto& key = pairSlots[i].key;
        touchingNext.push_back(key);
        if (!std::binary_search(touching.begin(), touching.end(), key)) freshEvents.push_back(&pairSlots[i].event);
    }
    // The whole set is replaced, so a pair that parts is new again when it next touches. With
    // {1,2} and {1,5} before and {1,5} and {2,3} now, only {2,3} is reported.
    touching.swap(touchingNext);
    return freshEvents;
}

// Every live component of the collider's object, then of its body's object when that differs.
template <class Fn>
void Impl::deliver(Collider& self, Rigidbody* body, const Handle<Collider>& guardA, const Handle<Collider>& guardB,
             Fn&& fn) {
    Object* objects[2] = {&self.object(), nullptr};
    if (body && &body->object() != objects[0]) objects[1] = &body->object();
    for (Object* o : objects) {
        if (!o) continue;
        // A snapshot, since a handler may add or remove components; its storage is kept.
        deliverList.assign(o->components().begin(), o->components().end());
        for (auto& c : deliverList) {
            // Tested again before each call, since the handler before may have destroyed either
            // collider.
            if (!guardA || !guardB) break;
            if (!c->created() || c->destroyPending() || !c->enabled) continue;
            fn(*c);
        }
        deliverList.clear();
        if (!guardA || !guardB) return;
    }
}

// Handlers run between steps and may not step the world; the events stay put meanwhile.
void Impl::dispatchEvents(const std::vector<Event*>& events) {
    for (Event* event : events) {
        Event& e = *event;
        // An earlier event's handler may have ended one of these colliders.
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
        // How b moves as seen from a: with a at (2,0,0) and b at rest this is (-2,0,0).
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
        // The stored normals point towards a; b gets them pointing towards itself.
        for (auto& p : cb.points) p.normal = -p.normal;
        cb.relativeVelocity = e.velocityA - e.velocityB;
        cb.impulse = -e.impulseOnA;
        deliver(*e.b, e.bodyB.get(), e.a, e.b, [&](Component& c) { c.onContact(cb); });
    }
}

}  // namespace tovrel
