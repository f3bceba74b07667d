#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/camera/FollowCamera.h"

// The play camera: looks at the level from the negative z side and follows the sphere with a
// lag, falling back and rising as the sphere speeds up to the right and as it grows.
class SmoothFollow2DCamera : public tovrel::Component {
    TOVREL_COMPONENT(SmoothFollow2DCamera)
public:
    tovrel::Handle<tovrel::Object> target;  // followed, normally the sphere
    // The present offset from the target; the scene value is only where it starts.
    tovrel::Vec3 offset{0, 0, 0};
    float maxHeight = 5;   // metres, world height
    float minHeight = -1;  // metres, world height
    tovrel::Vec3 specialOffset{0, 0, 0};  // per-scene correction of the wanted offset
    tovrel::Vec3 aimOffset{0, 0, 0};      // added to the target's position to aim a perspective camera
    tovrel::Handle<tovrel::Object> sphere;  // carries the Rigidbody and sphereControl
    bool perspective = false;
    tovrel::Vec3 velocity{0, 0, 0};  // the gap to the goal in this frame
    float acceleration = 2;          // fraction of the gap closed per second

    void updateOffsetFromVelocity();
    // The offset the camera drifts to at this speed and size step.
    tovrel::Vec3 wantedOffset(float vx, int sizeStep) const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onAfterFrame() override;

private:
    follow_camera::FollowedSphere followed;
};
