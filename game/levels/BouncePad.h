#pragma once
#include "game/levels/SurfacePiece.h"

// A pad that throws the sphere up: the moment the sphere lands on its top, its upward speed becomes
// `launchSpeed` (its speed along the level is kept). Once thrown, it must leave the pad before the pad
// throws it again.
class BouncePad : public SurfacePiece {
    TOVREL_COMPONENT(BouncePad)
public:
    float launchSpeed = 9;  // metres per second, along the pad's own up axis

    int launches() const { return launches_; }

    void describe(tovrel::Describer& d) override;
    void onPhysicsStep() override;

private:
    bool armed = true;
    int launches_ = 0;
};
