/*
 * Runs the follow step for its subclasses: drift the offset, limit the goal's height, move, then
 * turn. The subclasses supply the wanted offset and the look direction. The sphere is looked up in
 * onStart, or at the first offset update if that comes earlier.
 */
#include "game/camera/FollowCameraBase.h"

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"

namespace {
// Fraction of the way to the wanted offset per second.
constexpr float OFFSET_DRIFT = 0.8f;
}  // namespace

void FollowCameraBase::describe(tovrel::Describer& d) {
    d.field("target", target);
    d.field("offset", offset);
    d.field("maxHeight", maxHeight);
    d.field("minHeight", minHeight);
    d.field("sphere", sphere);
}

void FollowCameraBase::onStart() {
    tovrel::Camera* main = tovrel::Camera::main(engine());
    // Decided once: a later change of the main camera or its projection is not noticed.
    perspective = main && !main->orthographic;
    followed.lookUp(sphere.get());
}

void FollowCameraBase::updateOffsetFromVelocity() {
    if (!followed.lookedUp()) followed.lookUp(sphere.get());
    float dt = engine().time().deltaTime();
    // At 60 frames per second the factor is 0.8 / 60, about 0.013, so a jump in speed or size
    // eases in over many frames.
    offset = tovrel::lerp(offset, wantedOffsetNow(), dt * OFFSET_DRIFT);
}

// The height limits are world heights: they move with the world.
void FollowCameraBase::onWorldShift(const tovrel::Vec3& offset) {
    // The parameter hides the member of the same name, which is relative to the target and needs
    // no shift.
    maxHeight += offset.y;
    minHeight += offset.y;
}

void FollowCameraBase::onAfterFrame() {
    if (!target) return;
    updateOffsetFromVelocity();
    float dt = engine().time().deltaTime();
    tovrel::Transform& self = transform();
    tovrel::Vec3 targetPosition = target->transform().position();
    tovrel::Vec3 goal = follow_camera::goalPosition(targetPosition, offset, minHeight, maxHeight);
    velocity = follow_camera::moveTowards(self, goal, dt, acceleration);
    // Comes after the move, so a look direction measured from the camera uses its new position.
    if (perspective) follow_camera::turnTowards(self, lookDirection(targetPosition), dt, acceleration);
}
