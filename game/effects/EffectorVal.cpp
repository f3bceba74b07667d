/*
 * Binds the effector's settings to field names and fills in a missing strength curve.
 */
#include "game/effects/EffectorVal.h"

tovrel::Curve EffectorVal::defaultFallOff() { return tovrel::Curve({{0, 1, 0, 0}, {1, 1, 0, 0}}); }

void EffectorVal::describe(tovrel::Describer& d) {
    d.field("EffectorDistance", EffectorDistance);
    d.field("EffectorRecoverySpeed", EffectorRecoverySpeed);
    d.field("Inverted", Inverted);
    d.field("FallOffCurve", FallOffCurve);
}

void EffectorVal::onStart() {
    // Loaded data may have replaced the default with a curve without keys.
    if (FallOffCurve.keys().empty()) FallOffCurve = defaultFallOff();
}
