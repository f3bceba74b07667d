#pragma once
#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/effects/Axis.h"

// Ripples the children of its object along a travelling sine wave: each physics step places every
// child at its start position plus the wave's offset, so nothing drifts. Any group of objects can
// carry it.
class ObjectsSine : public tovrel::Component {
    TOVREL_COMPONENT(ObjectsSine)
public:
    using Axis = ::Axis;

    Axis DeformAxis = Axis::Y;  // along which the pieces move
    tovrel::Curve Refinecurve;  // the wave's height across the group; no keys: 1 everywhere
    Axis CurveInfluence = Axis::X;  // along which the curve runs from 0 to 1 across the group
    float Frequency = 0.5f;         // radians per metre
    float Phaze = 1.0f;             // radians, kept in [0, 2π) once it advances
    float PeakMultiplier = 1.0f;    // metres
    bool AnimatePhaze = false;
    float AnimationSpeed = 10;  // radians per second of game time
    bool IsStaic = false;       // apply the wave once at start, then never again
    float moveX = 0, moveY = 0, moveZ = 0;  // metres added to every piece's start position

    std::vector<tovrel::Handle<tovrel::Object>> originalObjects;  // the children, in child order
    std::vector<tovrel::Handle<tovrel::Object>>* movedObjects = &originalObjects;
    std::vector<tovrel::Vec3> originalPositions;
    std::vector<tovrel::Vec3> displacedObjects;
    float normalized = 0, curveValue = 0;
    float smallestX = 0, largestX = 0, smallestY = 0, largestY = 0, smallestZ = 0, largestZ = 0;
    float offsetMin = 0, offsetMax = 0;

    void SineWave();
    // Advances the phase by the frame's time; for bindings, nothing in the game calls it.
    void animateSine();

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onPhysicsStep() override;
    void onWorldShift(const tovrel::Vec3& offset) override;

private:
    void advancePhaze(float radians);
};
