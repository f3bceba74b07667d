#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// Keeps an endless run near the world origin: once the followed object is a whole `step` or more
// from it along x (or along y), the whole world moves back by whole steps (Engine::shiftWorld),
// at the end of the frame and without a visible jump. A run of an hour at 15 m/s would reach
// 54 km, where single-precision positions step by millimetres and contacts and tile seams jitter.
// Components that keep world positions of their own take the move in onWorldShift.
class OriginKeeper : public tovrel::Component {
    TOVREL_COMPONENT(OriginKeeper)
public:
    tovrel::Handle<tovrel::Object> target;  // normally the sphere
    // Metres of one move; a power of two keeps positions near the followed object exact.
    float step = 1024;
    bool alongY = true;  // tracks that wander up or down without end move back in height too

    // The offset that brings a position back within one step of the origin (whole steps).
    static tovrel::Vec3 offsetFor(const tovrel::Vec3& position, float step, bool alongY);
    int shifts() const { return shifts_; }

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

private:
    int shifts_ = 0;
};
