/*
 * Moves the hub's children round it. onStart() stores each child's offset from the hub, and
 * place() turns those stored offsets by the angle for the elapsed time, so rounding does not build
 * up from step to step.
 */
#include "game/levels/Orbiter.h"

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

using namespace tovrel;

void Orbiter::describe(Describer& d) {
    d.field("period", period);
    d.field("phase", phase);
}

float Orbiter::angleAt(float seconds) const {
    if (period == 0 || !std::isfinite(period)) return 0;
    // A negative period makes the turns run backwards, so phase changes sign with it. Period -6
    // and phase 0.25 give -0.25 turns at 0 s, which wraps to 0.75, or 270 degrees.
    const float turns = seconds / period + phase * (period > 0 ? 1.0f : -1.0f);
    return 360.0f * (turns - std::floor(turns));
}

void Orbiter::onStart() {
    const Vec3 hub = object().transform().position();
    bodies.clear();
    for (const auto& child : object().children()) bodies.push_back({Handle<Object>(child.get()), child->transform().position() - hub});
    place();
}

void Orbiter::onPhysicsStep() {
    elapsed += engine().time().deltaTime();
    place();
}

void Orbiter::place() {
    // The hub may ride on something that moves; its bodies go with it.
    const Vec3 hub = object().transform().position();
    const Quat turn = glm::angleAxis(glm::radians(angleAt(elapsed)), Vec3(0, 0, 1));
    for (const Body& b : bodies)
        if (b.object) b.object->transform().setPosition(hub + turn * b.arm);
}
