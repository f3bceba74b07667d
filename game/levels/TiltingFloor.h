#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// A floor (a kinematic body) that rocks about its own forward axis through its centre, from
// `tilt` degrees one way to `tilt` the other and back once every `period` seconds of game time,
// easing at both ends like a see-saw. `phase` (0 to 1) is how far into its rock it starts.
class TiltingFloor : public tovrel::Component {
    TOVREL_COMPONENT(TiltingFloor)
public:
    float tilt = 10;    // degrees either way from its scene rotation
    float period = 4;   // seconds for one rock there and back
    float phase = 0;    // 0 to 1

    // Degrees it is turned from its scene rotation at `seconds` into the level.
    float angleAt(float seconds) const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onPhysicsStep() override;

private:
    tovrel::Quat home{1, 0, 0, 0};
    float elapsed = 0;
};
