/*
 * Gives the follow camera an offset that grows with the sphere's size step and a look direction
 * that shifts with its speed.
 */
#include "game/camera/MenuSmoothFollow.h"

tovrel::Vec3 MenuSmoothFollow::wantedOffset(int sizeStep) const {
    float s = static_cast<float>(sizeStep);
    // Step 2 gives (-2.8, 3, -17); each further step moves the camera 0.4 to the left and 1 back.
    return {-2.0f - 0.4f * s, 3.0f, -15.0f - s};
}

tovrel::Vec3 MenuSmoothFollow::lookDirection(const tovrel::Vec3& targetPosition) const {
    float vx = followed.speedX();
    // At a speed of 10 the shift is (-11, 6, 0): the faster the sphere goes right, the further
    // left and up the camera looks.
    return (targetPosition - transform().position()) + tovrel::Vec3(-5.0f - 0.6f * vx, 3.0f + 0.3f * vx, 0.0f);
}
