#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/camera/FollowCamera.h"

// What the play and menu cameras share: follow a target with a lagging, height-clamped move whose
// offset drifts towards one that depends on the sphere's speed and size, and, for a perspective
// camera, turn smoothly towards where the camera should look.
class FollowCameraBase : public tovrel::Component {
public:
    tovrel::Handle<tovrel::Object> target;  // followed, normally the sphere
    // The present offset from the target; the scene value is only where it starts.
    tovrel::Vec3 offset{0, 0, 0};
    float maxHeight = 5;   // metres, world height
    float minHeight = -1;  // metres, world height
    tovrel::Handle<tovrel::Object> sphere;  // carries the Rigidbody and sphereControl
    bool perspective = false;
    tovrel::Vec3 velocity{0, 0, 0};  // the gap to the goal in this frame
    float acceleration;              // fraction of the gap closed per second

    void updateOffsetFromVelocity();

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onAfterFrame() override;
    void onWorldShift(const tovrel::Vec3& offset) override;

protected:
    explicit FollowCameraBase(float acceleration_) : acceleration(acceleration_) {}
    // The offset the camera drifts to for the sphere's present speed and size step.
    virtual tovrel::Vec3 wantedOffsetNow() const = 0;
    // Where a perspective camera looks, from its own position.
    virtual tovrel::Vec3 lookDirection(const tovrel::Vec3& targetPosition) const = 0;

    follow_camera::FollowedSphere followed;
};
