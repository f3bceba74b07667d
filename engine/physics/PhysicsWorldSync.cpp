/*
 * Brings the Bullet world in line with the objects before a step or a query. sync refreshes which
 * bodies are active, then syncCollider gives changed colliders their owner and shape, syncBody
 * updates each body from its parts, and syncOwnObject handles colliders that are in no body's
 * shape, triggers among them. The order matters, since each pass reads what the one before it
 * wrote. Colliders that match the print of their last sync are passed over, and replaced shapes
 * are freed at the very end.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/Bits.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace tovrel {

using namespace physics_detail;

namespace {

// Bullet takes a mass of 0 to mean a body that cannot be moved, so a dynamic body's mass is kept
// above it.
constexpr float kMinMass = 1e-7f;

// Bullet keeps velocity v * (1 - d)^dt; this d gives v / (1 + drag * dt) for the fixed step.
btScalar dampingFor(float drag, float step) {
    if (drag <= 0 || step <= 0) return 0;
    // With drag 1 and step 0.02, f is 1/1.02 and the damping about 0.628; Bullet raises 0.372 to
    // the power 0.02 and is back at 1/1.02.
    double f = 1.0 / (1.0 + double(drag) * step);
    return btScalar(std::clamp(1.0 - std::pow(f, 1.0 / step), 0.0, 1.0));
}

}  // namespace

using Impl = PhysicsWorld::Impl;

// For a query forStep is false: poses, shapes and flags are brought up to date, but pending forces
// and damping wait for the real step.
void Impl::sync(bool forStep, float step) {
    // Taking the bodies out drops their pairs; syncBody puts the active ones back, and pairs form
    // anew.
    if (refilter) {
        for (auto& b : bodies)
            if (b->inWorld) {
                world->removeRigidBody(b->body.get());
                b->inWorld = false;
            }
        for (auto& c : colliders) removeOwnObject(*c);
        refilter = false;
    }
    // Done before the colliders, because findOwner reads these flags. A body that switches on or
    // off can change the owner of anything below it, so the new epoch makes every print fail.
    for (auto& b : bodies) {
        const bool active = b->rb->object().activeInHierarchy() && !b->rb->destroyPending();
        if (active != b->active) ++bodiesEpoch;
        b->active = active;
    }
    // A fixed collider that nothing touched since the last step is where it was: most of a
    // level's colliders, registered once and passed over from then on. Nothing here writes a
    // transform, so the pieces' shared parents are looked at once.
    stampSweep = Transform::beginSweep();
    // So is a part of a moving body that nothing but the body's motion touched: the sphere's own
    // ball, a piece's arms.
    for (auto& c : colliders) {
        // Fixed colliders and body parts have prints of their own. One that is neither settled nor
        // partSettled is synced in full.
        c->skipThisStep = c->settled ? stillAsPrinted(*c) : c->partSettled && partAsPrinted(*c);
        if (!c->skipThisStep) syncCollider(*c);
    }
    // Runs after the colliders, which set partsDirty, the shapes and the local poses that a body's
    // shape is made from.
    for (auto& b : bodies) syncBody(*b, forStep, step);
    for (auto& c : colliders) {
        if (c->skipThisStep) continue;
        syncOwnObject(*c);
        // Only a collider without a body can settle this way; a trigger that follows one moves
        // with it and is synced each time.
        c->settled = c->objectInWorld && !c->owner && !c->follows;
        if (c->settled) c->print = printOf(*c);
        // The print is taken last, when all else holds, and its failure leaves the part unsettled.
        c->partSettled = !c->settled && c->active && c->owner && !c->follows && !c->objectInWorld &&
                         partPrintOf(*c, c->partPrint);
    }
    // By now the bodies and objects have been given their new shapes, so nothing in the world
    // points at these any more.
    retired.clear();
    retiredCompounds.clear();
}

// Taken straight after the collider was synced, so it describes what Bullet now holds. The world
// stamp stands for the pose and scale.
ColliderPrint Impl::printOf(const ColliderState& cs) const {
    const Collider& c = *cs.collider;
    ColliderPrint p;
    p.worldStamp = c.transform().worldStamp();
    p.bodiesEpoch = bodiesEpoch;
    p.active = c.isActiveAndEnabled() && !c.destroyPending();
    p.trigger = c.isTrigger;
    p.layer = layerOf(c.object());
    p.material = c.material;
    p.shape = shapePrintOf(c);
    return p;
}

// Keeps the raw fields, not the scaled sizes of a ShapeKey. Scale is covered elsewhere: by the
// world stamp for a fixed collider, by the print's own scale for a part.
ColliderPrint::Shape Impl::shapePrintOf(const Collider& c) {
    ColliderPrint::Shape p;
    p.kind = c.shape();
    switch (p.kind) {
        case ColliderShape::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            p.radius = s.radius;
            p.center = s.center;
            break;
        }
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            p.size = b.size;
            p.center = b.center;
            break;
        }
        case ColliderShape::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            p.radius = k.radius;
            p.height = k.height;
            p.direction = k.direction;
            p.center = k.center;
            break;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            p.meshVersion = m.meshVersion();
            p.vertexCount = m.vertices.size();
            p.indexCount = m.indices.size();
            p.convex = m.convex;
            break;
        }
    }
    return p;
}

// printOf(cs) == cs.print, asked every step of every fixed collider: the likeliest changes are
// looked at first, and nothing is built. The shape's own fields are compared as bits: a change
// the print would call equal finds the same Bullet shape when synced, so the step is the same.
bool Impl::stillAsPrinted(const ColliderState& cs) const {
    const ColliderPrint& p = cs.print;
    const Collider& c = *cs.collider;
    const Object& o = c.object();
    if (p.bodiesEpoch != bodiesEpoch || p.worldStamp != o.transform().worldStampInSweep(stampSweep)) return false;
    if (p.active != (c.enabled && o.activeInHierarchy() && !c.destroyPending()) || p.trigger != c.isTrigger ||
        p.layer != layerOf(o) || p.material.friction != c.material.friction ||
        p.material.bounciness != c.material.bounciness)
        return false;
    return sameShape(p.shape, c);
}

// The kind is compared first, since the casts below rely on it.
bool Impl::sameShape(const ColliderPrint::Shape& was, const Collider& c) {
    if (was.kind != c.shape()) return false;
    switch (was.kind) {
        case ColliderShape::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            return sameBits(was.radius, s.radius) && sameBits(was.center, s.center);
        }
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            return sameBits(was.size, b.size) && sameBits(was.center, b.center);
        }
        case ColliderShape::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            return sameBits(was.radius, k.radius) && sameBits(was.height, k.height) && was.direction == k.direction &&
                   sameBits(was.center, k.center);
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            return was.meshVersion == m.meshVersion() && was.vertexCount == m.vertices.size() &&
                   was.indexCount == m.indices.size() && was.convex == m.convex;
        }
    }
    return false;
}

// Records the parents from the collider up to its body. A collider on the body's own object has
// depth 0; one on a direct child has depth 1, with the body as its entry. False means the body is
// not above it or the chain is longer than the print can hold, and the part is then synced in full
// every time.
bool Impl::partPrintOf(const ColliderState& cs, PartPrint& p) const {
    const Collider& c = *cs.collider;
    const Object* bodyObject = &cs.owner->rb->object();
    p.depth = 0;
    for (const Object* x = &c.object(); x != bodyObject; x = x->parent()) {
        if (!x || p.depth == PartPrint::kDepth) return false;
        p.parents[p.depth++] = x->parent();
    }
    p.bodiesEpoch = bodiesEpoch;
    p.owner = cs.owner;
    // Decides whether a mesh is used as triangles or as its hull, so a change must reach
    // syncCollider.
    p.kinematic = cs.owner->rb->isKinematic;
    p.scale = c.transform().lossyScale();
    p.shape = shapePrintOf(c);
    return true;
}

// What syncCollider reads of a part, compared with what it read last: the owner it would find, its
// flags, its shape and scale, and its pose in the body.
bool Impl::partAsPrinted(const ColliderState& cs) const {
    const PartPrint& p = cs.partPrint;
    const Collider& c = *cs.collider;
    const Object& o = c.object();
    if (p.bodiesEpoch != bodiesEpoch || p.owner != cs.owner || !cs.owner) return false;
    // A part that was switched off or became a trigger has to leave the body's shape, which
    // syncCollider sees to.
    if (!c.enabled || !o.activeInHierarchy() || c.destroyPending() || c.isTrigger ||
        p.kinematic != cs.owner->rb->isKinematic)
        return false;
    const Object* x = &o;
    // With a changed parent the collider may now fall under another body.
    for (int d = 0; d < p.depth; ++d) {
        if (x->parent() != p.parents[d]) return false;
        x = x->parent();
    }
    if (!sameBits(p.scale, o.transform().lossyScale()) || !sameShape(p.shape, c)) return false;
    // The dearest check comes last. For an untouched part it is usually answered from the cache.
    return localPoseIn(cs, *cs.owner) == cs.localPose;
}

// Finds the collider's owner, replaces its shape if the key changed, and marks the body for a
// rebuild when its parts or their poses are different. It adds nothing to the world; syncBody and
// syncOwnObject do that later.
void Impl::syncCollider(ColliderState& cs) {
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
    // Bullet switches off contact response for a whole object, so a trigger cannot be part of a
    // solid body. It gets an object of its own and only follows the body.
    BodyState* newOwner = cs.trigger ? nullptr : body;
    cs.follows = cs.trigger ? body : nullptr;
    if (cs.owner != newOwner) {
        detachPart(cs);
        cs.owner = newOwner;
        if (newOwner) newOwner->partsDirty = true;
    }
    // Dynamic bodies cannot carry a triangle surface; they get its hull.
    bool needHull = newOwner && !newOwner->rb->isKinematic;
    // Needs the owner settled first, since a dynamic owner turns a mesh into its hull and so
    // changes the key.
    ShapeKey key = keyOf(cs, needHull);
    if (!(key == cs.key)) {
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
            // The shape object stays the same one, so whatever points at it remains valid.
            ball->setUnscaledRadius(key.dims.x);
            if (newOwner) {
                // No real mass equals -1, as syncBody keeps masses above zero, so the mass
                // properties are set again.
                newOwner->massInWorld = -1;  // new inertia
                // A compound keeps bounds worked out when its children were added, so it is
                // rebuilt. A body that uses the ball directly only needs its box in the broadphase
                // refreshed.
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
                    // The body leaves the world before its shape is swapped, so no pair goes on
                    // using data made for the old one. The empty shape then serves until
                    // rebuildBodyShape runs later in this sync.
                    world->removeRigidBody(newOwner->body.get());
                    newOwner->inWorld = false;
                }
                newOwner->body->setCollisionShape(emptyShapeOf(*newOwner));
                newOwner->retireCompound(retiredCompounds);
                newOwner->partsDirty = true;
            }
            // A collider with its own object is taken out too; syncOwnObject puts it back with the
            // new shape.
            removeOwnObject(cs);
            buildShape(cs, key);
        }
        cs.key = key;
    }
    if (newOwner) {
        // An exact comparison is enough, because an untouched part gets the very same cached pose
        // back.
        btTransform lp = localPoseIn(cs, *newOwner);
        if (!(lp == cs.localPose)) {
            cs.localPose = lp;
            newOwner->partsDirty = true;
        }
    }
}

// Gathers the body's parts and gives it the simplest shape that holds them: an empty one, the
// part's own, or a compound. The body is left out of the world, and syncBody, which calls this,
// adds it again.
void Impl::rebuildBodyShape(BodyState& b) {
    auto& parts = b.parts;  // refilled in its own storage
    parts.clear();
    // Colliders without a shape are left out here, not later, so that child indices in the
    // compound match positions in parts, as partFor expects.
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
        // One part that sits exactly at the body's origin needs no compound around it.
        b.direct = true;
        b.body->setCollisionShape(parts[0]->shape());
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
        for (ColliderState* p : parts) b.compound->addChildShape(p->localPose, p->shape());
        b.body->setCollisionShape(b.compound.get());
    }
    b.partsDirty = false;
    // Makes syncBody work out the inertia for the new shape.
    b.shapeChanged = true;
}

// Empties every manifold the object is part of. The manifolds stay, since they belong to Bullet's
// pairs, and fill up again at the next collision pass. A null object is ignored.
void Impl::forgetContactPoints(const btCollisionObject* o) {
    if (!o) return;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getBody0() == o || m->getBody1() == o) m->clearManifold();
    }
}

// Order counts in here: the shape comes before the mass, as inertia is worked out from it, and
// gravity and velocities come after the body is added.
void Impl::syncBody(BodyState& b, bool forStep, float step) {
    btRigidBody& body = *b.body;
    // partsDirty is left as it is, so a pending rebuild happens once the body is active again.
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
    // Must follow the rebuild, which takes the body out. A change of layer or of the kinematic
    // flag also calls for removing and adding, so that its pairs are formed afresh.
    bool readd = !b.inWorld || b.kinematicInWorld != kinematic || b.layerInWorld != layer;
    if (readd && b.inWorld) {
        world->removeRigidBody(&body);
        b.inWorld = false;
    }
    float mass = std::max(rb.mass, kMinMass);
    if (b.shapeChanged || mass != b.massInWorld || b.kinematicInWorld != kinematic || readd) {
        if (kinematic) {
            // Bullet marks a body with mass 0 as static, so the flags are put right after this
            // call.
            body.setMassProps(0, btVector3(0, 0, 0));
            // Kinematic, not static: Bullet then derives its velocity from each move.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            btVector3 inertia(0, 0, 0);
            if (b.parts.empty()) {
                // There is no shape to work an inertia from, and Bullet takes zero inertia to mean
                // that a body cannot turn. A mass of 2 gives 0.2 on each axis.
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
    // Contacts and queries find their way back from the Bullet object to the body through this
    // record, so it is filled before the body is added.
    b.info.body = &b;
    b.info.collider = nullptr;
    b.info.trigger = false;
    b.info.dynamic = !kinematic;
    b.info.layer = layer;

    Vec3 p = rb.transform().position();
    Quat q = rb.transform().rotation();
    btTransform xf(toBt(q), toBt(p));
    if (readd) {
        body.setWorldTransform(xf);
        // Both transforms are set, so Bullet does not derive a speed from wherever the body last
        // was.
        body.setInterpolationWorldTransform(xf);
        if (kinematic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        b.writtenPosition = p;
        b.writtenRotation = q;
        b.written = true;
    } else if (kinematic) {
        // Only this transform is set: Bullet derives a kinematic body's velocity from the gap to
        // the interpolation transform. A move of 0.1 in a step of 0.02 makes 5 per second, which
        // is what pushes other bodies.
        body.setWorldTransform(xf);
    } else if (!b.written || p != b.writtenPosition || q != b.writtenRotation) {
        // Game code moved the object: the body jumps there and keeps its velocity.
        body.setWorldTransform(xf);
        body.setInterpolationWorldTransform(xf);
        b.hasPreviousStep = false;  // a jump is shown as a jump, not a slide
        b.writtenPosition = p;
        b.writtenRotation = q;
        b.written = true;
        // Lets a query that comes before the next step find the body in its new place.
        world->updateSingleAabb(&body);
    }

    // A Bullet body has a single friction and restitution, so the first part's material serves for
    // all of them; a body without parts gets the default.
    const PhysicsMaterial mat = b.parts.empty() ? PhysicsMaterial{} : b.parts.front()->collider->material;
    body.setFriction(mat.friction);
    body.setRestitution(mat.bounciness);

    if (readd) {
        world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        pristine = false;
        // A sleeping body would not react to changes made here, such as new forces or gravity, so
        // bodies are kept awake.
        body.forceActivationState(DISABLE_DEACTIVATION);
        b.inWorld = true;
        b.kinematicInWorld = kinematic;
        b.layerInWorld = layer;
    }

    if (kinematic) {
        // Taken and dropped, so that forces gathered while kinematic do not all strike when the
        // body becomes dynamic.
        rb.takePendingForces();
        return;
    }
    // Has to come after addRigidBody, which gives the body the world's gravity, and after the mass
    // is set, which Bullet uses to turn it into a force.
    body.setGravity(rb.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    btVector3 linFactor(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1, rb.freezePositionZ ? 0 : 1);
    btVector3 angFactor(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1);
    body.setLinearFactor(linFactor);
    body.setAngularFactor(angFactor);
    // The factors hold back only later changes, so speed the body already has along a frozen axis
    // is removed here: (3,2,0) with y frozen becomes (3,0,0).
    body.setLinearVelocity(body.getLinearVelocity() * linFactor);
    btVector3 w = body.getAngularVelocity() * angFactor;
    if (forStep) {
        // Two powers per body and step otherwise; the same numbers while drag and step stay.
        if (b.dampedDrag != rb.drag || b.dampedAngularDrag != rb.angularDrag || b.dampedStep != step) {
            b.dampedDrag = rb.drag;
            b.dampedAngularDrag = rb.angularDrag;
            b.dampedStep = step;
            b.damping = dampingFor(rb.drag, step);
            b.angularDamping = dampingFor(rb.angularDrag, step);
        }
        body.setDamping(b.damping, b.angularDamping);
        Rigidbody::PendingForces f = rb.takePendingForces();
        // The acceleration is multiplied by the mass so that it acts alike on all bodies: 3 on a
        // mass of 2 is a force of 6.
        body.applyCentralForce(toBt(f.force + f.acceleration * mass));
        body.applyTorque(toBt(f.torque));
        // Added straight to the spin, so the inertia plays no part: 10 over a step of 0.02 adds
        // 0.2. The factor keeps frozen axes still.
        w += toBt(f.angularAcceleration * step) * angFactor;
    }
    body.setAngularVelocity(clampSpin(w, rb.maxAngularVelocity));
    // Kept for velocityOf. This step's forces and gravity are not in it yet, since Bullet applies
    // them during the step.
    b.preStepVelocity = toVec(body.getLinearVelocity());
}

// Shortens the spin to the limit and keeps its axis: a length of 14 with a limit of 7 is halved. A
// negative limit means none, and 0 stops the spin.
btVector3 Impl::clampSpin(const btVector3& w, float maxSpin) {
    btScalar len = w.length();
    if (maxSpin >= 0 && len > maxSpin && len > 0) return w * (maxSpin / len);
    return w;
}

// Keeps a Bullet object in the world for a collider that is in no body's shape: a fixed collider,
// or a trigger with or without a body. If it is inactive, has an owner or has no shape, its object
// is taken out.
void Impl::syncOwnObject(ColliderState& cs) {
    bool wanted = cs.active && !cs.owner && cs.shape();
    if (!wanted) {
        removeOwnObject(cs);
        return;
    }
    if (!cs.object) {
        cs.object = std::make_unique<btCollisionObject>();
        // The object points into the collider's state, so that state must stay at its address as
        // long as the object is in use.
        cs.object->setUserPointer(&cs.info);
    }
    btCollisionObject& obj = *cs.object;
    bool moving = cs.follows != nullptr;
    int layer = layerOf(cs.collider->object());
    int flags = (cs.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
                (moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
    // Compares what the world holds with what is wanted now; a replaced shape shows as a different
    // pointer.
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
    // poseValid comes first, since lastPose means nothing until a pose has been written.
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
        // Set before adding, because Bullet works out the object's bounds from its shape as it
        // goes in.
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

}  // namespace tovrel
