/*
 * Turns level time into a sine swing: with period 4 and phase 0 the full amplitude comes at 1
 * second.
 */
#include "game/levels/Swing.h"

#include <cmath>

#include "engine/scene/Engine.h"

using namespace tovrel;

float SwingingPiece::angleAt(float seconds) const {
    // Written as a negation so that a NaN period is caught too.
    if (!(period > 0)) return 0;
    return amplitude() * std::sin((seconds / period + phase) * 2.0f * 3.14159265f);
}

void SwingingPiece::describeTiming(Describer& d) {
    d.field("period", period);
    d.field("phase", phase);
}
