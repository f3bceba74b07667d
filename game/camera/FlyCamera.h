#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// A free-flying camera: the mouse turns it, "Horizontal" and "Vertical" move it along its own
// right and forward axes, and releasing A or Z lifts or lowers it a step.
class FlyCamera : public tovrel::Component {
    TOVREL_COMPONENT(FlyCamera)
public:
    float sensitivity = 90;  // degrees per second per unit of mouse axis
    float climbSpeed = 4;    // units per second
    float normalMoveSpeed = 10;
    float slowMoveSpeed = 0.25f;
    float fastMoveSpeed = 3;
    tovrel::Vec2 rotationLimitsX{0, 0};  // degrees, (minimum, maximum)
    tovrel::Vec2 rotationLimitsY{0, 0};
    bool limitXRotation = false;
    bool limitYRotation = false;
    tovrel::Vec2 cameraRotation{0, 0};  // x: about the world's up axis, y: about the left axis

    void describe(tovrel::Describer& d) override;
    void onAfterFrame() override;
};
