#pragma once
#include "engine/math/Curve.h"
#include "engine/scene/Component.h"

// The settings of an effector object, read by the effector deformers every physics step.
class EffectorVal : public tovrel::Component {
    TOVREL_COMPONENT(EffectorVal)
public:
    float EffectorDistance = 3;       // world units, the radius of influence
    float EffectorRecoverySpeed = 10;  // per second, towards the target or the rest state
    bool Inverted = false;             // affect the children outside the radius instead
    tovrel::Curve FallOffCurve = defaultFallOff();  // strength by distance / radius

    // Constant 1: keys (0, 1) and (1, 1) with flat tangents.
    static tovrel::Curve defaultFallOff();

    void describe(tovrel::Describer& d) override;
    void onStart() override;
};
