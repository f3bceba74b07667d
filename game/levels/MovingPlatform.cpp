#include "game/levels/MovingPlatform.h"

#include <cmath>

#include "engine/scene/Engine.h"

using namespace tovrel;

void MovingPlatform::describe(Describer& d) {
    d.field("travel", travel);
    d.field("period", period);
    d.field("phase", phase);
}

Vec3 MovingPlatform::offsetAt(float seconds) const {
    if (!(period > 0)) return Vec3(0);
    const float cycle = seconds / period + phase;
    const float fraction = cycle - std::floor(cycle);
    // 0 at home, 1 at the far end, eased so it never jolts a sphere off.
    const float out = 0.5f - 0.5f * std::cos(fraction * 2.0f * 3.14159265f);
    return travel * out;
}
