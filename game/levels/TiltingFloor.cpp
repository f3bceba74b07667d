#include "game/levels/TiltingFloor.h"

#include <cmath>

#include "engine/scene/Engine.h"

using namespace tovrel;

void TiltingFloor::describe(Describer& d) {
    d.field("tilt", tilt);
    d.field("period", period);
    d.field("phase", phase);
}

float TiltingFloor::angleAt(float seconds) const {
    if (!(period > 0)) return 0;
    return tilt * std::sin((seconds / period + phase) * 2.0f * 3.14159265f);
}

void TiltingFloor::onStart() {
    home = object().transform().rotation();
    object().transform().setRotation(home * glm::angleAxis(glm::radians(angleAt(0)), Vec3(0, 0, 1)));
}

void TiltingFloor::onPhysicsStep() {
    elapsed += engine().time().deltaTime();
    object().transform().setRotation(home * glm::angleAxis(glm::radians(angleAt(elapsed)), Vec3(0, 0, 1)));
}
