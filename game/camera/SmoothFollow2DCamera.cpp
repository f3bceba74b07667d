#include "game/camera/SmoothFollow2DCamera.h"

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "game/camera/FollowCamera.h"

namespace {
// Fraction of the way to the wanted offset per second.
constexpr float OFFSET_DRIFT = 0.8f;
}  // namespace

void SmoothFollow2DCamera::describe(tovrel::Describer& d) {
    d.field("target", target);
    d.field("offset", offset);
    d.field("maxHeight", maxHeight);
    d.field("minHeight", minHeight);
    d.field("specialOffset", specialOffset);
    d.field("aimOffset", aimOffset);
    d.field("sphere", sphere);
}

void SmoothFollow2DCamera::onStart() {
    tovrel::Camera* main = tovrel::Camera::main(engine());
    perspective = main && !main->orthographic;
    followed.lookUp(sphere.get());
}

tovrel::Vec3 SmoothFollow2DCamera::wantedOffset(float vx, int sizeStep) const {
    float s = static_cast<float>(sizeStep);
    return tovrel::Vec3(-0.2f * vx - 2.0f - 0.4f * s, 0.05f * vx + 3.0f, -5.0f - s) + specialOffset;
}

void SmoothFollow2DCamera::updateOffsetFromVelocity() {
    if (!followed.lookedUp()) followed.lookUp(sphere.get());
    float dt = engine().time().deltaTime();
    offset = tovrel::lerp(offset, wantedOffset(followed.speedX(), followed.sizeStep()), dt * OFFSET_DRIFT);
}

void SmoothFollow2DCamera::onAfterFrame() {
    if (!target) return;
    updateOffsetFromVelocity();
    float dt = engine().time().deltaTime();
    tovrel::Transform& self = transform();
    tovrel::Vec3 targetPosition = target->transform().position();
    tovrel::Vec3 goal = follow_camera::goalPosition(targetPosition, offset, minHeight, maxHeight);
    velocity = follow_camera::moveTowards(self, goal, dt, acceleration);
    if (perspective) follow_camera::turnTowards(self, targetPosition + aimOffset - self.position(), dt, acceleration);
}
