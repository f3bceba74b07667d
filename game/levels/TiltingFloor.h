#pragma once
#include "game/levels/Swing.h"

// A floor that rocks about its own centre, `tilt` degrees either way, like a see-saw.
class TiltingFloor : public SwingingPiece {
    TOVREL_COMPONENT(TiltingFloor)
public:
    float tilt = 10;  // degrees either way from its scene rotation

    void describe(tovrel::Describer& d) override;

protected:
    float amplitude() const override { return tilt; }
};
