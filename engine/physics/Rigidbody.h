#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace tovrel {

namespace physics_detail {
struct BodyState;
}

enum class ForceMode {
    Force,           // newtons, spread over the next step
    Acceleration,    // metres per second squared over the next step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Makes its object (and the colliders of its children without a body of their own) move under
// physics. Dynamic bodies write their pose back to the transform after every step; setting the
// transform moves the body there. Kinematic bodies follow their transform and push dynamic ones.
// Destroying the component leaves the colliders behind as static ones.
class Rigidbody final : public Component {
    TOVREL_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;                // kilograms
    float drag = 0.0f;                // per second: velocity shrinks by 1 / (1 + drag * step)
    float angularDrag = 0.05f;        // per second, likewise for the spin
    float maxAngularVelocity = 7.0f;  // radians per second
    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    // Set by code: the world's bounds never switch this body off (its owner decides what leaving
    // means).
    bool staysOutsideBounds = false;

    Vec3 velocity() const;  // metres per second
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const Vec3& w);
    // World pose of the body; setting it moves the object too.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);

    // World-space force through the centre of mass. Ignored by kinematic bodies.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;
    void onRenew() override;

    // Used by the physics world.
    physics_detail::BodyState* physicsState() const { return state_; }
    void setPhysicsState(physics_detail::BodyState* s) { state_ = s; }
    // What addForce and addTorque gathered for the next step, in world axes; taken by the world.
    struct PendingForces {
        Vec3 force{0};                // newtons
        Vec3 acceleration{0};         // metres per second squared
        Vec3 torque{0};               // newton metres
        Vec3 angularAcceleration{0};  // radians per second squared
    };
    PendingForces takePendingForces();

private:
    physics_detail::BodyState* state_ = nullptr;
    // Motion kept while there is no physics world.
    Vec3 velocity_{0};
    Vec3 angularVelocity_{0};
    PendingForces pending_;
};

}  // namespace tovrel
