#pragma once
#include "game/levels/TimedPiece.h"

// A platform (a kinematic body) that travels out from its scene position by `travel` and back,
// easing in and out at both ends, once every `period` seconds of game time. `phase` (0 to 1) is
// how far into its cycle it starts. A sphere on it rides along on its friction.
class MovingPlatform : public SlidingPiece {
    TOVREL_COMPONENT(MovingPlatform)
public:
    tovrel::Vec3 travel{0, 0, 0};  // metres, from the scene position to the far end
    float period = 4;              // seconds for one way out and back
    float phase = 0;               // 0 to 1

    // Where it is at `seconds` into the level, from its scene position.
    tovrel::Vec3 offsetAt(float seconds) const override;

    void describe(tovrel::Describer& d) override;
};
