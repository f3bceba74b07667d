#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// Sends the sphere off along the level at the start.
class ZGInitialPush : public tovrel::Component {
    TOVREL_COMPONENT(ZGInitialPush)
public:
    static constexpr tovrel::Vec3 PUSH{8, 0, 0};  // units per second

    tovrel::Handle<tovrel::Object> sphere;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
};
