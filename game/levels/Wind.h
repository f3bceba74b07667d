#pragma once
#include "game/levels/SurfacePiece.h"

// A gust that blows through the object's box (its scale a box of one metre, no collider of its
// own): while the sphere's centre is inside, it is pushed along the box's own up axis. The push is
// `strength` for a sphere of one metre's radius and falls off as the radius grows, so a small
// sphere is carried where a large one barely feels it.
class Wind : public SurfacePiece {
    TOVREL_COMPONENT(Wind)
public:
    float strength = 12;  // metres per second squared on a sphere of radius 1 m

    // The push on a sphere of `radius` metres, metres per second squared.
    float pushOn(float radius) const { return radius > 0 ? strength / radius : 0; }
    bool sphereInside() const;

    void describe(tovrel::Describer& d) override;
    void onPhysicsStep() override;
};
