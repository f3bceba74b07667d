/*
 * Pans a camera in x and y from the input axes. The limited position is tracked apart from the
 * transform, which is read in onStart and from then on only written, as position plus offset, so
 * the offset does not add up from frame to frame.
 */
#include "game/camera/FlyCamera2D.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "game/camera/FlyControls.h"

void FlyCamera2D::describe(tovrel::Describer& d) {
    d.field("sensitivity", sensitivity);
    d.field("normalMoveSpeed", normalMoveSpeed);
    d.field("slowMoveSpeed", slowMoveSpeed);
    d.field("fastMoveSpeed", fastMoveSpeed);
    d.field("offset", offset);
    d.field("moveLimitsX", moveLimitsX);
    d.field("moveLimitsY", moveLimitsY);
}

void FlyCamera2D::onStart() { position = transform().position(); }

void FlyCamera2D::onAfterFrame() {
    const tovrel::Input* input = engine().system<tovrel::Input>();
    const float dt = engine().time().deltaTime();
    const float speed = fly_controls::moveSpeed(input, normalMoveSpeed, slowMoveSpeed, fastMoveSpeed);
    if (input) {
        position.x += speed * input->getAxis("Horizontal") * dt;
        position.y += speed * input->getAxis("Vertical") * dt;
    }
    // These limits have no switch: the default (0, 0) pins x to 0. The z taken at the start stays
    // as it is.
    position.x = fly_controls::limit(position.x, true, moveLimitsX);
    position.y = fly_controls::limit(position.y, true, moveLimitsY);
    transform().setPosition(position + offset);
}
