#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// What a piece that acts on the sphere while it rolls on the piece's top shares: the sphere, and
// whether it rests on the top face of the piece's box (its own x and z extent, its scale a box of
// one metre) right now.
class SurfacePiece : public tovrel::Component {
public:
    tovrel::Handle<tovrel::Object> sphere;

    void describe(tovrel::Describer& d) override;

protected:
    // The sphere's radius in metres: its size step's, or its scale's for a plain ball.
    float sphereRadius() const;
    bool sphereOnTop(float margin = 0.15f) const;
};
