#pragma once
#include "game/camera/FollowCameraBase.h"

// The play camera: looks at the level from the negative z side and follows the sphere with a
// lag, falling back and rising as the sphere speeds up to the right and as it grows.
class SmoothFollow2DCamera : public FollowCameraBase {
    TOVREL_COMPONENT(SmoothFollow2DCamera)
public:
    SmoothFollow2DCamera() : FollowCameraBase(2.0f) {}

    tovrel::Vec3 specialOffset{0, 0, 0};  // per-scene correction of the wanted offset
    tovrel::Vec3 aimOffset{0, 0, 0};      // added to the target's position to aim a perspective camera

    // The offset the camera drifts to at this speed and size step.
    tovrel::Vec3 wantedOffset(float vx, int sizeStep) const;

    void describe(tovrel::Describer& d) override;

protected:
    tovrel::Vec3 wantedOffsetNow() const override { return wantedOffset(followed.speedX(), followed.sizeStep()); }
    tovrel::Vec3 lookDirection(const tovrel::Vec3& targetPosition) const override {
        return targetPosition + aimOffset - transform().position();
    }
};
