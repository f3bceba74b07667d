#pragma once
#include "engine/scene/Component.h"

// Three gears turning one way and a fourth, faster one the other way; any the scene leaves out is
// skipped (Level18 sets only the first three).
class FourGears : public tovrel::Component {
    TOVREL_COMPONENT(FourGears)
public:
    tovrel::Handle<tovrel::Object> gear1, gear2, gear3, gear4;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

private:
    float speed = 20;
};
