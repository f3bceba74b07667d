/*
 * Places a camera behind its target each frame and turns it to face that target. Heading, height
 * and distance are eased separately, then combined into one position. The smoothing speeds in
 * velocity and the eased usedDistance carry over from frame to frame, while height and heading
 * restart from the camera's own transform.
 */
#include "game/camera/SmoothFollowCamera.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

void SmoothFollowCamera::describe(tovrel::Describer& d) {
    d.field("target", target);
    d.field("offset", offset);
    d.field("heightDamping", heightDamping);
    d.field("targetRigidbody", targetRigidbody);
    d.field("rotationSnapTime", rotationSnapTime, tovrel::range(0, 1e4));
    d.field("distanceSnapTime", distanceSnapTime, tovrel::range(0, 1e4));
    d.field("distanceMultiplier", distanceMultiplier);
}

void SmoothFollowCamera::onAfterFrame() {
    // Without a target the camera stays where it is, and the smoothing state is left as it was.
    if (!target) return;
    const float dt = engine().time().deltaTime();
    tovrel::Transform& self = transform();
    const tovrel::Transform& followed = target->transform();
    const tovrel::Vec3 targetPosition = followed.position();

    wantedHeight = targetPosition.y + offset.y;
    currentHeight = self.position().y;
    wantedRotationAngle = followed.eulerAngles().y;
    currentRotationAngle =
        tovrel::smoothDampAngle(self.eulerAngles().y, wantedRotationAngle, velocity.y, rotationSnapTime, dt);
    // With heightDamping 2 and a frame of 0.02 s, the camera closes 4% of the height gap in this
    // frame.
    currentHeight = tovrel::lerp(currentHeight, wantedHeight, heightDamping * dt);
    const float speed = targetRigidbody ? glm::length(targetRigidbody->velocity()) : 0.0f;
    // The distance eases like an angle (its difference wrapped to -180..180), as the heading does.
    usedDistance = tovrel::smoothDampAngle(usedDistance, offset.z + speed * distanceMultiplier, velocity.z,
                                           distanceSnapTime, dt);

    // Only the height lags; x and z are taken from the target directly. With the target at (1, 2,
    // 3), heading 0, height 4 and distance 5, the result is (1, 4, -2).
    wantedPosition = tovrel::Vec3(targetPosition.x, currentHeight, targetPosition.z) +
                     tovrel::angleAxis(currentRotationAngle, tovrel::kUp) * tovrel::Vec3(0, 0, -usedDistance);
    self.setPosition(wantedPosition);
    // Must follow setPosition, since the direction to the target depends on where the camera now
    // stands.
    self.lookAt(targetPosition);
}
