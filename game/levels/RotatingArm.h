#pragma once
#include "game/levels/TimedPiece.h"

// An arm (a kinematic body, red in the scenes) that turns steadily about its own origin, the hub,
// around the forward axis: `speed` degrees per second of game time, anticlockwise as the level is
// drawn (x to the right, y up) when positive, starting `startAngle` degrees on from its scene
// rotation. The red parts hang off the hub as children, so one arm or a bar through the hub both
// sweep the track.
class RotatingArm : public TurningPiece {
    TOVREL_COMPONENT(RotatingArm)
public:
    float speed = 45;      // degrees per second; negative turns it clockwise
    float startAngle = 0;  // degrees from its scene rotation at the start

    // Degrees it is turned from its scene rotation at `seconds` into the level, in [0, 360).
    float angleAt(float seconds) const override;

    void describe(tovrel::Describer& d) override;
};
