#include <cmath>
#include <string>

#include "engine/physics/detail/PhysicsWorldImpl.h"
#include "engine/services/Log.h"

namespace tovrel {

using namespace physics_detail;

using Impl = PhysicsWorld::Impl;

bool Impl::finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool Impl::finite(const btQuaternion& q) {
    return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

// A body the solver drove to infinity or NaN would poison every object it touches: it is
// put back where it last was, held still, and the world reports the fault once.
void Impl::stopNonFinite(BodyState& b) {
    btRigidBody& body = *b.body;
    Transform& tr = b.rb->transform();
    const Vec3 at = b.hasPreviousStep ? b.stepPosition[1] : Vec3(0);
    const Quat turn = b.hasPreviousStep ? b.stepRotation[1] : Quat(1, 0, 0, 0);
    body.setWorldTransform(btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(at.x, at.y, at.z)));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    tr.setPosition(at);
    tr.setRotation(turn);
    if (!faulted)
        log::error("Physics: the body of '" + b.rb->object().name +
                   "' left the range of numbers (a size, scale or force far too large); the run stops");
    faulted = true;
}

void Impl::writeBack() {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        if (b.kinematicInWorld) {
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
        b.stepPosition[0] = b.hasPreviousStep ? b.stepPosition[1] : tr.position();
        b.stepRotation[0] = b.hasPreviousStep ? b.stepRotation[1] : tr.rotation();
        b.stepPosition[1] = tr.position();
        b.stepRotation[1] = tr.rotation();
        b.hasPreviousStep = true;
        b.writtenPosition = tr.position();
        b.writtenRotation = tr.rotation();
        b.written = true;
        world->updateSingleAabb(&body);  // queries between steps see the new pose
    }
}

// Frames fall between physics steps: a moving body is shown where it is at the frame's game time,
// between its last two step poses, so motion stays smooth whatever the frame rate. The body itself
// keeps its true pose.
void PhysicsWorld::afterPhysics(Engine& engine) {
    retireBodiesOutsideBounds();
    if (!interpolate) return;
    const float alpha = engine.time().physicsAlpha();
    for (auto& bp : impl_->bodies) {
        BodyState& b = *bp;
        if (!b.inWorld || b.kinematicInWorld || !b.hasPreviousStep || !b.written) continue;
        Transform& tr = b.rb->transform();
        // Moved by game code since the step: that position wins.
        if (tr.position() != b.writtenPosition || tr.rotation() != b.writtenRotation) continue;
        tr.setPosition(glm::mix(b.stepPosition[0], b.stepPosition[1], alpha));
        tr.setRotation(glm::slerp(b.stepRotation[0], b.stepRotation[1], alpha));
        b.writtenPosition = tr.position();
        b.writtenRotation = tr.rotation();
    }
}

}  // namespace tovrel
