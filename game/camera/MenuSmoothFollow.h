#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/camera/FollowCamera.h"

// The menu's camera: follows the background sphere further back and slower than the play
// camera, with no speed term in its offset.
class MenuSmoothFollow : public tovrel::Component {
    TOVREL_COMPONENT(MenuSmoothFollow)
public:
    tovrel::Handle<tovrel::Object> target;  // followed, normally the menu's sphere
    // The present offset from the target; the scene value is only where it starts.
    tovrel::Vec3 offset{0, 0, 0};
    float maxHeight = 5;   // metres, world height
    float minHeight = -1;  // metres, world height
    tovrel::Handle<tovrel::Object> sphere;  // carries the Rigidbody and sphereControl
    bool perspective = false;
    tovrel::Vec3 velocity{0, 0, 0};  // the gap to the goal in this frame
    float acceleration = 0.7f;       // fraction of the gap closed per second

    void updateOffsetFromVelocity();
    tovrel::Vec3 wantedOffset(int sizeStep) const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onAfterFrame() override;

private:
    follow_camera::FollowedSphere followed;
};
