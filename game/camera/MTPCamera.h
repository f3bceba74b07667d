#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// An orbit camera: while "Fire1" is held it jumps to the object under the mouse (or under the
// screen point (0.5, 0.5)), and the mouse turns it, within optional limits.
class MTPCamera : public tovrel::Component {
    TOVREL_COMPONENT(MTPCamera)
public:
    float sensitivity = 120;  // degrees per second per unit of mouse axis
    tovrel::Vec3 offset{0, 0, 0};
    tovrel::Vec2 rotationLimitsX{0, 0};  // degrees, (minimum, maximum) of the heading
    tovrel::Vec2 rotationLimitsY{0, 0};  // degrees, of the pitch
    bool limitXRotation = false;
    bool limitYRotation = false;
    bool useMousePosition = false;
    tovrel::Vec2 cameraRotation{0, 0};  // x: heading, y: pitch, degrees

    void describe(tovrel::Describer& d) override;
    void onAfterFrame() override;
};
