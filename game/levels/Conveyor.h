#pragma once
#include "game/levels/SurfacePiece.h"

// A belt: while the sphere rolls on its top, its speed along the belt's own x axis is drawn towards
// `speed` (negative runs the belt backwards, against the level), `grip` per second; off the belt
// the sphere is left alone.
class Conveyor : public SurfacePiece {
    TOVREL_COMPONENT(Conveyor)
public:
    float speed = 4;  // metres per second along the belt's x axis
    float grip = 3;   // per second: how fast the sphere takes the belt's speed

    void describe(tovrel::Describer& d) override;
    void onPhysicsStep() override;
};
