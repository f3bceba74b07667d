#include "game/levels/RotatingArm.h"

#include <cmath>

#include "engine/scene/Engine.h"

using namespace tovrel;

void RotatingArm::describe(Describer& d) {
    d.field("speed", speed);
    d.field("startAngle", startAngle);
}

float RotatingArm::angleAt(float seconds) const {
    // Kept in one turn, so a long level does not wear the angle's precision down.
    float a = std::fmod(startAngle + speed * seconds, 360.0f);
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}
