/*
 * Builds four Ramp sweepers at the start and advances them along world up each frame.
 */
#include "game/levels/RisingRamps.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void RisingRamps::describe(Describer& d) {
    d.field("ramp1", ramp1);
    d.field("ramp2", ramp2);
    d.field("ramp3", ramp3);
    d.field("ramp4", ramp4);
}

void RisingRamps::onStart() {
    // Negative speeds make them sink first. ramp1 moves at 0.05 * 30 = 1.5 units per second: down
    // for 1 second, then up for 2.
    ramps = {Ramp(ramp1, 1, -0.1f), Ramp(ramp2, 0.7f, -0.25f), Ramp(ramp3, 0.8f, -0.4f), Ramp(ramp4, 2, -0.15f)};
}

void RisingRamps::onFrame() {
    const float dt = engine().time().deltaTime();
    for (auto& r : ramps) r.sweep(dt, kUp, 30);
}
