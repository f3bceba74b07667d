/*
 * Describes the swing angle, then the timing through the inherited describeTiming().
 */
#include "game/levels/Pendulum.h"

void Pendulum::describe(tovrel::Describer& d) {
    d.field("swing", swing);
    describeTiming(d);
}
