#include "game/camera/MenuSmoothFollow.h"

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "game/camera/FollowCamera.h"

namespace {
constexpr float OFFSET_DRIFT = 0.8f;
}  // namespace

void MenuSmoothFollow::describe(tovrel::Describer& d) {
    d.field("target", target);
    d.field("offset", offset);
    d.field("maxHeight", maxHeight);
    d.field("minHeight", minHeight);
    d.field("sphere", sphere);
}

void MenuSmoothFollow::onStart() {
    tovrel::Camera* main = tovrel::Camera::main(engine());
    perspective = main && !main->orthographic;
    followed.lookUp(sphere.get());
}

tovrel::Vec3 MenuSmoothFollow::wantedOffset(int sizeStep) const {
    float s = static_cast<float>(sizeStep);
    return {-2.0f - 0.4f * s, 3.0f, -15.0f - s};
}

void MenuSmoothFollow::updateOffsetFromVelocity() {
    if (!followed.lookedUp()) followed.lookUp(sphere.get());
    float dt = engine().time().deltaTime();
    offset = tovrel::lerp(offset, wantedOffset(followed.sizeStep()), dt * OFFSET_DRIFT);
}

void MenuSmoothFollow::onAfterFrame() {
    if (!target) return;
    updateOffsetFromVelocity();
    float dt = engine().time().deltaTime();
    tovrel::Transform& self = transform();
    tovrel::Vec3 targetPosition = target->transform().position();
    tovrel::Vec3 goal = follow_camera::goalPosition(targetPosition, offset, minHeight, maxHeight);
    velocity = follow_camera::moveTowards(self, goal, dt, acceleration);
    if (perspective) {
        float vx = followed.speedX();
        tovrel::Vec3 look = (targetPosition - self.position()) + tovrel::Vec3(-5.0f - 0.6f * vx, 3.0f + 0.3f * vx, 0.0f);
        follow_camera::turnTowards(self, look, dt, acceleration);
    }
}
