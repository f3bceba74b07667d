/*
 * Answers sphere overlaps and ray casts from the Bullet world. They first bring that world up to
 * date through sync, except overlapSphereAsStepped, which takes it as the last sync left it.
 * Bullet reports collision objects, and one body's object can stand for several colliders, so hits
 * are turned back into colliders by candidates or partFor and then filtered by accepts. Overlaps
 * share scratch lists in Impl, so two of them cannot run at the same time.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// Bullet needs a finite end point, so a ray with an infinite maxDistance is cut to this length.
constexpr float kMaxRayLength = 1e5f;

}  // namespace

using Impl = PhysicsWorld::Impl;

// The collider is looked at first because a trigger's object names the body it follows as well,
// and must give only itself. A body gives all its parts, since its bounds do not tell which one is
// near.
void Impl::candidates(const btCollisionObject* o, std::vector<ColliderState*>& out) const {
    ObjectInfo* info = infoOf(o);
    if (!info) return;
    if (info->collider) {
        out.push_back(info->collider);
    } else if (info->body) {
        for (ColliderState* p : info->body->parts) out.push_back(p);
    }
}

// The layer is that of the collider's own object, which may differ from its body's. The active
// flag is as the last sync saw it.
bool Impl::accepts(const ColliderState& cs, uint32_t mask, QueryTriggers triggers) const {
    if (!cs.active) return false;
    if ((mask & layerBit(layerOf(cs.collider->object()))) == 0) return false;
    return !(cs.trigger && triggers == QueryTriggers::Ignore);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

void PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                 QueryTriggers triggers) {
    impl_->overlapSphere(center, radius, out, layerMask, triggers, true);
}

void PhysicsWorld::overlapSphereAsStepped(const Vec3& center, float radius, std::vector<Collider*>& out,
                                          uint32_t layerMask, QueryTriggers triggers) {
    impl_->overlapSphere(center, radius, out, layerMask, triggers, false);
}

void Impl::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                         QueryTriggers triggers, bool syncFirst) {
    // Emptied before the checks, so bad input gives no hits instead of old ones.
    out.clear();
    // The negated comparison refuses NaN along with negative radii; a radius of zero is allowed.
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z))
        return;
    // Passing false leaves pending forces and damping for the real step.
    if (syncFirst) sync(false, lastStep);
    struct Hits final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* objects;
        bool process(const btBroadphaseProxy* p) override {
            objects->push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } hits;
    hits.objects = &queryObjects;
    hits.objects->clear();
    // Padded, so bounds that only touch the ball through rounding are still looked at.
    Vec3 reach(radius + 1e-3f);
    world->getBroadphase()->aabbTest(toBt(center - reach), toBt(center + reach), hits);
    std::vector<ColliderState*>& found = queryFound;
    found.clear();
    for (const btCollisionObject* o : *hits.objects) candidates(o, found);
    // The order of the result then does not depend on the broadphase, and duplicates lie side by
    // side for unique.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Touching counts, so allow for rounding in the closest point.
    float limit = radius * (1 + 1e-5f) + 1e-6f;
    // A radius of 2 gives a limit of 2.000021. The broadphase compared only boxes, so the distance
    // to the closest point decides.
    for (ColliderState* cs : found) {
        if (!accepts(*cs, layerMask, triggers)) continue;
        // Unsynced, the collider may have been switched off since the step.
        if (!syncFirst && (!cs->collider->isActiveAndEnabled() || cs->collider->destroyPending())) continue;
        Vec3 cp = cs->collider->closestPoint(center);
        if (glm::length(cp - center) <= limit) out.push_back(cs->collider);
    }
}

// Finds the nearest accepted collider along the ray; hit is written only when the result is true.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
    float len = glm::length(direction);
    // A zero direction points nowhere, and the negated comparisons refuse NaN too.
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
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            ObjectInfo* info = infoOf(r.m_collisionObject);
            if (!info) return m_closestHitFraction;
            // For a compound, Bullet passes the child's index in the triangle field, and partFor
            // turns it into the part that was hit. Without it, -1 leads to the first part.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderState* cs = impl->partFor(*info, child);
            // Giving back the unchanged fraction passes over this hit, so a filtered collider does
            // not hide one behind it.
            if (!cs || !impl->accepts(*cs, mask, triggers)) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            // Lowering the fraction lets Bullet skip whatever lies farther away.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = cs;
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
    // The fraction is of the shortened ray: 0.2 with a reach of 50 is a distance of 10.
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = toVec(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
    return true;
}

}  // namespace tovrel
