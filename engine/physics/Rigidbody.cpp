/*
 * Keeps a rigid body's motion and gathers the forces on it, whether or not a Bullet body stands
 * behind it. Velocities are read from the Bullet body when there is one and from the component's
 * own fields otherwise; the setters write to both. Lasting forces and torques add up until the
 * physics world takes them, while impulses and velocity changes act at once through the setters.
 * Position and rotation go through the transform alone.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <limits>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsState.h"
#include "engine/scene/Engine.h"

namespace tovrel {

using namespace physics_detail;

namespace {
// Floor for divisions by mass: the field is public, so code can set it to zero.
constexpr float kMinMass = 1e-7f;
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

Vec3 Rigidbody::velocity() const {
    if (state_ && state_->body) return toVec(state_->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
    if (isKinematic) return;
    velocity_ = v;
    if (state_ && state_->body) state_->body->setLinearVelocity(toBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
    if (state_ && state_->body) return toVec(state_->body->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (isKinematic) return;
    angularVelocity_ = w;
    if (state_ && state_->body) state_->body->setAngularVelocity(toBt(w));
}

// While the world interpolates, the transform holds the shown pose, which can lie between the last
// two step poses.
Vec3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::setPosition(const Vec3& p) { transform().setPosition(p); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::setRotation(const Quat& q) { transform().setRotation(q); }

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pending_.force += force;
            break;
        case ForceMode::Acceleration:
            pending_.acceleration += force;
            break;
        case ForceMode::Impulse:
            // Adds to the live velocity, so impulses in a row add up: 6 newton seconds on 2
            // kilograms add 3 metres per second.
            setVelocity(velocity() + force / std::max(mass, kMinMass));
            break;
        case ForceMode::VelocityChange:
            setVelocity(velocity() + force);
            break;
    }
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pending_.torque += torque;
            break;
        case ForceMode::Acceleration:
            pending_.angularAcceleration += torque;
            break;
        case ForceMode::Impulse:
            // The world-space inverse inertia is used only once the body is in the world; until
            // then the mass stands in for the inertia, so a torque of 4 at mass 2 adds 2 radians
            // per second.
            if (state_ && state_->body && state_->inWorld) {
                btVector3 dw = state_->body->getInvInertiaTensorWorld() * toBt(torque);
                setAngularVelocity(angularVelocity() + toVec(dw));
            } else {
                setAngularVelocity(angularVelocity() + torque / std::max(mass, kMinMass));
            }
            break;
        case ForceMode::VelocityChange:
            setAngularVelocity(angularVelocity() + torque);
            break;
    }
}

// Copies and clears in one go, so a gathered force is handed out once.
Rigidbody::PendingForces Rigidbody::takePendingForces() {
    PendingForces out = pending_;
    pending_ = {};
    return out;
}

void Rigidbody::describe(Describer& d) {
    d.field("mass", mass, range(kMinMass, 1e9));
    d.field("drag", drag, range(0, kInf));
    d.field("angularDrag", angularDrag, range(0, kInf));
    d.field("maxAngularVelocity", maxAngularVelocity, range(0, kInf));
    d.field("useGravity", useGravity);
    d.field("isKinematic", isKinematic);
    d.field("freezePositionX", freezePositionX);
    d.field("freezePositionY", freezePositionY);
    d.field("freezePositionZ", freezePositionZ);
    d.field("freezeRotationX", freezeRotationX);
    d.field("freezeRotationY", freezeRotationY);
    d.field("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::onCreate() {
    if (auto* world = PhysicsWorld::of(engine())) world->addBody(*this);
}

void Rigidbody::onRenew() {
    // Written directly, since the setters would ignore a kinematic body.
    velocity_ = angularVelocity_ = Vec3(0);
    pending_ = {};
}

void Rigidbody::onDestroy() {
    if (!state_) return;
    if (auto* world = PhysicsWorld::of(engine())) world->removeBody(*this);
    // From here on the velocity getters fall back on the component's own fields.
    state_ = nullptr;
}

}  // namespace tovrel
