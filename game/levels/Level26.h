#pragma once
#include "engine/scene/Component.h"

// A wall of obstacles travelling along its own x axis, against it, at 7 units per second.
class Level26 : public tovrel::Component {
    TOVREL_COMPONENT(Level26)
public:
    static constexpr float SPEED = 7;  // units per second

    tovrel::Handle<tovrel::Object> obstacles;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;
};
