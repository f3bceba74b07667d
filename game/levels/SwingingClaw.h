#pragma once
#include "engine/scene/Component.h"

// A claw that starts to swing about its pivot once the sphere has dropped below y = 43, and then
// swings on for good.
class SwingingClaw : public tovrel::Component {
    TOVREL_COMPONENT(SwingingClaw)
public:
    static constexpr float START_HEIGHT = 43;  // world y
    static constexpr float SWING_SPEED = 10;   // degrees per second

    tovrel::Handle<tovrel::Object> pivot, claw, sphere;

    bool isStarted() const { return started; }

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

private:
    bool started = false;
};
