/*
 * Flies a camera from the input axes. Each onAfterFrame adds the mouse motion to the angles in
 * cameraRotation, limits them, rebuilds the rotation from them and then moves along the axes just
 * turned. The angles are the master copy: a rotation written to the transform by other code is
 * replaced at the next call.
 */
#include "game/camera/FlyCamera.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "game/camera/FlyControls.h"

// cameraRotation is not a described field; it starts at zero unless code sets it, as FlyCameraView
// does.
void FlyCamera::describe(tovrel::Describer& d) {
    d.field("sensitivity", sensitivity);
    d.field("climbSpeed", climbSpeed);
    d.field("normalMoveSpeed", normalMoveSpeed);
    d.field("slowMoveSpeed", slowMoveSpeed);
    d.field("fastMoveSpeed", fastMoveSpeed);
    d.field("rotationLimitsX", rotationLimitsX);
    d.field("rotationLimitsY", rotationLimitsY);
    d.field("limitXRotation", limitXRotation);
    d.field("limitYRotation", limitYRotation);
}

void FlyCamera::onAfterFrame() {
    const tovrel::Input* input = engine().system<tovrel::Input>();
    const float dt = engine().time().deltaTime();
    if (input) {
        cameraRotation.x += input->getAxis("Mouse X") * sensitivity * dt;
        cameraRotation.y += input->getAxis("Mouse Y") * sensitivity * dt;
    }
    // The stored angle itself is limited, so it cannot wind up past the end: at a maximum of 89,
    // the first mouse move back shows at once.
    cameraRotation.x = fly_controls::limit(cameraRotation.x, limitXRotation, rotationLimitsX);
    cameraRotation.y = fly_controls::limit(cameraRotation.y, limitYRotation, rotationLimitsY);

    tovrel::Transform& self = transform();
    // Heading about the world's up, then pitch about the already turned left axis.
    self.localRotation =
        tovrel::angleAxis(cameraRotation.x, tovrel::kUp) * tovrel::angleAxis(cameraRotation.y, -tovrel::kRight);
    if (!input) return;
    // With the defaults, left shift gives 10 * 3 = 30 units per second and left control 10 * 0.25
    // = 2.5; shift wins when both are held.
    const float speed = fly_controls::moveSpeed(input, normalMoveSpeed, slowMoveSpeed, fastMoveSpeed);
    self.setPosition(self.position() + self.right() * (input->getAxis("Horizontal") * speed * dt) +
                     self.forward() * (input->getAxis("Vertical") * speed * dt));
    if (input->getKeyUp("a")) self.setPosition(self.position() + self.up() * (climbSpeed * dt));
    if (input->getKeyUp("z")) self.setPosition(self.position() - self.up() * (climbSpeed * dt));
}
