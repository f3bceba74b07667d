#pragma once
#include "game/levels/TimedPiece.h"

// A piece (a kinematic body) that swings about its own forward axis through its origin, from
// `amplitude()` degrees one way to as far the other and back once every `period` seconds of game
// time, slow at both ends and fastest through the middle. `phase` (0 to 1) is how far into its
// swing it starts: 0 through the middle, 0.25 at the far end.
class SwingingPiece : public TurningPiece {
public:
    float period = 4;  // seconds for one swing there and back
    float phase = 0;   // 0 to 1

    // Degrees it is turned from its scene rotation at `seconds` into the level; no period, no swing.
    float angleAt(float seconds) const override;

protected:
    virtual float amplitude() const = 0;
    void describeTiming(tovrel::Describer& d);
};
