#pragma once
#include "engine/scene/Component.h"

// Three gears turning in turn against each other.
class Level17 : public tovrel::Component {
    TOVREL_COMPONENT(Level17)
public:
    tovrel::Handle<tovrel::Object> gear1, gear2, gear3;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

private:
    float speed = 20;
};
