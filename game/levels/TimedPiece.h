#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// Pieces (kinematic bodies) whose pose is a function of game time alone, set every physics step
// from where the scene put them. Each kind says only where it is at a given moment.

// Slides: its scene position plus `offsetAt(seconds)`.
class SlidingPiece : public tovrel::Component {
public:
    // Metres from its scene position at `seconds` into the level.
    virtual tovrel::Vec3 offsetAt(float seconds) const = 0;

    void onStart() override;
    void onPhysicsStep() override;

private:
    tovrel::Vec3 home{0};
    float elapsed = 0;
};

// Turns about its own forward axis through its origin: its scene rotation turned by
// `angleAt(seconds)` degrees, anticlockwise as the level is drawn.
class TurningPiece : public tovrel::Component {
public:
    // Degrees turned from its scene rotation at `seconds` into the level.
    virtual float angleAt(float seconds) const = 0;

    void onStart() override;
    void onPhysicsStep() override;

private:
    void turnTo(float degrees);

    tovrel::Quat rest{1, 0, 0, 0};
    float elapsed = 0;
};
