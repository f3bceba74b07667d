/*
 * Works out the stamp's depth from the time alone: t is the place in the cycle, less each phase
 * already over, until it falls within one.
 */
#include "game/levels/Piston.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"

using namespace tovrel;

void Piston::describe(Describer& d) {
    d.field("stroke", stroke);
    d.field("period", period);
    d.field("phase", phase);
    d.field("slam", slam);
    d.field("hold", hold);
    d.field("lift", lift);
}

float Piston::depthAt(float seconds) const {
    if (!(period > 0)) return 0;
    float fall = std::max(slam, 0.0f);
    float down = std::max(hold, 0.0f);
    float up = std::max(lift, 0.0f);
    const float busy = fall + down + up;
    // Phases of 2, 1 and 3 in a period of 3 make busy 6 and k 0.5, so they shrink to 1, 0.5 and
    // 1.5 with no wait left.
    if (busy > period) {
        const float k = period / busy;
        fall *= k;
        down *= k;
        up *= k;
    }
    const float cycle = seconds / period + phase;
    float t = (cycle - std::floor(cycle)) * period;
    // t is not negative here, so a phase of zero length is skipped and never divided by.
    if (t < fall) {
        const float u = t / fall;
        return stroke * u * u;
    }
    t -= fall;
    if (t < down) return stroke;
    t -= down;
    if (t < up) return stroke * (0.5f + 0.5f * std::cos(t / up * 3.14159265f));
    return 0;
}
