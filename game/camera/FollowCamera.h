#pragma once
// The steps both follow cameras share: the clamped goal, the lagging move and the smooth turn.
#include <algorithm>

#include "engine/math/Math.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"

namespace tovrel {
class Rigidbody;
}
class sphereControl;

namespace follow_camera {

// The sphere a camera follows: its speed to the right and its size step, looked up once.
class FollowedSphere {
public:
    void lookUp(tovrel::Object* sphere);
    bool lookedUp() const { return lookedUp_; }
    float speedX() const;
    // Step 2, where every run starts, until a sphere is found.
    int sizeStep() const;

private:
    tovrel::Handle<tovrel::Rigidbody> body_;
    tovrel::Handle<sphereControl> control_;
    bool lookedUp_ = false;
};

// The world height is clamped, not the height relative to the target.
inline tovrel::Vec3 goalPosition(const tovrel::Vec3& targetPosition, const tovrel::Vec3& offset, float minHeight,
                                 float maxHeight) {
    tovrel::Vec3 goal = targetPosition + offset;
    goal.y = std::clamp(goal.y, std::min(minHeight, maxHeight), maxHeight);
    return goal;
}

// Moves the camera by a fraction of its gap to the goal; returns the gap. The fraction stops at
// the whole gap, so a long frame (a load, a hitch) lands on the goal instead of past it.
inline tovrel::Vec3 moveTowards(tovrel::Transform& camera, const tovrel::Vec3& goal, float dt, float acceleration) {
    tovrel::Vec3 gap = goal - camera.position();
    camera.setPosition(camera.position() + gap * tovrel::clamp01(dt * acceleration));
    return gap;
}

// Turns the camera towards looking along `direction` (world up).
inline void turnTowards(tovrel::Transform& camera, const tovrel::Vec3& direction, float dt, float acceleration) {
    float length = glm::length(direction);
    if (length <= 1e-6f) return;
    tovrel::Vec3 dir = direction / length;
    // Looking straight up or down has no roll defined by world up: keep the present rotation.
    if (std::abs(glm::dot(dir, tovrel::kUp)) > 0.9999f) return;
    tovrel::Quat wanted = glm::quatLookAtLH(dir, tovrel::kUp);
    camera.setRotation(glm::normalize(glm::slerp(camera.rotation(), wanted, tovrel::clamp01(dt * acceleration))));
}

}  // namespace follow_camera
