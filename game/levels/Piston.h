#pragma once
#include "game/levels/TimedPiece.h"

// A stamp (a kinematic body, red in the scenes) that slams down `stroke` metres from its scene
// position, holds there, lifts slowly and waits at the top, once every `period` seconds of game
// time. `phase` (0 to 1) is how far into its cycle it starts. The slam speeds up as it falls, as
// a dropped weight does; the lift eases out and in. Phases that add up to more than the period
// are shortened in proportion, so a stamp always comes back up within its period.
class Piston : public SlidingPiece {
    TOVREL_COMPONENT(Piston)
public:
    float stroke = 3;    // metres from the top (its scene position) down to the stamped position
    float period = 3;    // seconds for one whole cycle
    float phase = 0;     // 0 to 1
    float slam = 0.25f;  // seconds falling
    float hold = 0.5f;   // seconds held down
    float lift = 1.0f;   // seconds rising again; the rest of the period it waits at the top

    // How far below its scene position it is at `seconds` into the level, 0 to `stroke`.
    float depthAt(float seconds) const;
    tovrel::Vec3 offsetAt(float seconds) const override { return tovrel::Vec3(0, -depthAt(seconds), 0); }

    void describe(tovrel::Describer& d) override;
};
