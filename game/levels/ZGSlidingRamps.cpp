/*
 * Pairs each ramp object with its own two sweep parameters at the start, then sweeps them all
 * every frame with the same frame time. Until onStart has filled the list, onFrame has nothing to
 * move.
 */
#include "game/levels/ZGSlidingRamps.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void ZGSlidingRamps::describe(Describer& d) {
    d.field("ramp1", ramp1);
    d.field("ramp2", ramp2);
    d.field("ramp3", ramp3);
    d.field("ramp4", ramp4);
    d.field("ramp5", ramp5);
}

void ZGSlidingRamps::onStart() {
    ramps = {Ramp(ramp1, 14, -0.1f), Ramp(ramp2, 7, -0.25f), Ramp(ramp3, 6, -0.5f), Ramp(ramp4, 2, -0.7f),
             Ramp(ramp5, 2.5f, -0.8f)};
}

void ZGSlidingRamps::onFrame() {
    const float dt = engine().time().deltaTime();
    for (auto& r : ramps) r.sweep(dt, kRight, 20);
}
