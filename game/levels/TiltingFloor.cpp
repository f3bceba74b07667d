/*
 * Exposes the floor's tilt together with its base's period and phase.
 */
#include "game/levels/TiltingFloor.h"

void TiltingFloor::describe(tovrel::Describer& d) {
    d.field("tilt", tilt);
    describeTiming(d);
}
