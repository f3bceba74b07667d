#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// A camera moved in the side plane with the "Horizontal" and "Vertical" axes, within limits.
class FlyCamera2D : public tovrel::Component {
    TOVREL_COMPONENT(FlyCamera2D)
public:
    float sensitivity = 90;  // unused by this camera
    float normalMoveSpeed = 10;  // units per second
    float slowMoveSpeed = 0.25f;  // factor while left control is held
    float fastMoveSpeed = 3;      // factor while left shift is held
    tovrel::Vec3 offset{0, 0, 0};  // added when placing the camera; not limited
    tovrel::Vec2 moveLimitsX{0, 0};  // (minimum, maximum) of the tracked x
    tovrel::Vec2 moveLimitsY{0, 0};  // of the tracked y
    tovrel::Vec3 position{0, 0, 0};  // the tracked position

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onAfterFrame() override;
};
