/*
 * Reads the followed sphere's speed and size step from two components found in one lookup, with a
 * fallback for each that is missing.
 */
#include "game/camera/FollowCamera.h"

#include "engine/physics/Rigidbody.h"
#include "game/core/sphereControl.h"

namespace follow_camera {

void FollowedSphere::lookUp(tovrel::Object* sphere) {
    // Set even for a null sphere: lookedUp tells that the lookup was made, not that it found
    // anything.
    lookedUp_ = true;
    if (!sphere) return;
    body_.reset(sphere->getComponent<tovrel::Rigidbody>());
    control_.reset(sphere->getComponent<sphereControl>());
}

float FollowedSphere::speedX() const { return body_ ? body_->velocity().x : 0.0f; }

int FollowedSphere::sizeStep() const { return control_ ? control_->SLevel() : 2; }

}  // namespace follow_camera
