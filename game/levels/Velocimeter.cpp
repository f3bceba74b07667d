#include "game/levels/Velocimeter.h"

#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

// The difference b - a wrapped into [-180, 180).
float shortestTurn(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    return d;
}

}  // namespace

Vec3 Velocimeter::turnTowards(const Vec3& from, const Vec3& to, float t) {
    t = clamp01(t);
    // Angles read back lie in [0, 360): a plain lerp would turn the long way across 0 and chase
    // targets outside that range for ever.
    return {from.x + shortestTurn(from.x, to.x) * t, from.y + shortestTurn(from.y, to.y) * t,
            from.z + shortestTurn(from.z, to.z) * t};
}

void Velocimeter::describe(Describer& d) {
    d.field("sphere", sphere);
    d.field("arrow", arrow);
}

void Velocimeter::onStart() { body_.reset(sphere ? sphere->getComponent<Rigidbody>() : nullptr); }

void Velocimeter::onFrame() {
    if (!sphere || !arrow) return;
    Rigidbody* body = body_.get();
    const float vx = body ? body->velocity().x : 0.0f;
    Transform& t = arrow->transform();
    t.setEulerAngles(turnTowards(t.eulerAngles(), targetFor(vx), 5 * engine().time().deltaTime()));
}
