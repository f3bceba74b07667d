#pragma once
#include "game/levels/Swing.h"

// A red weight on an arm that swings about a pivot. The component sits on the pivot (a kinematic
// body whose children, the arm and the weight, hang below it in the scene) and swings it `swing`
// degrees either way from the scene's hang.
class Pendulum : public SwingingPiece {
    TOVREL_COMPONENT(Pendulum)
public:
    float swing = 45;  // degrees either way

    void describe(tovrel::Describer& d) override;

protected:
    float amplitude() const override { return swing; }
};
