/*
 * Computes the camera's wanted offset from speed and size step, and adds this class's two offsets
 * to the described fields.
 */
#include "game/camera/SmoothFollow2DCamera.h"

void SmoothFollow2DCamera::describe(tovrel::Describer& d) {
    FollowCameraBase::describe(d);
    d.field("specialOffset", specialOffset);
    d.field("aimOffset", aimOffset);
}

// At vx 10 and size step 2, with no specialOffset, this gives (-4.8, 3.5, -7).
tovrel::Vec3 SmoothFollow2DCamera::wantedOffset(float vx, int sizeStep) const {
    float s = static_cast<float>(sizeStep);
    return tovrel::Vec3(-0.2f * vx - 2.0f - 0.4f * s, 0.05f * vx + 3.0f, -5.0f - s) + specialOffset;
}
