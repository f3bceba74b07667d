#pragma once
#include "engine/scene/Component.h"

// A wall of obstacles travelling towards world -x at 25 units per second, whatever its rotation.
class ZGLevel22 : public tovrel::Component {
    TOVREL_COMPONENT(ZGLevel22)
public:
    static constexpr float SPEED = 25;  // units per second

    tovrel::Handle<tovrel::Object> obstacles;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;
};
