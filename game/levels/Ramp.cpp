#include "game/levels/Ramp.h"

#include "engine/scene/Object.h"

Ramp::Ramp(tovrel::Handle<tovrel::Object> ramp_, float period_, float speed_)
    : ramp(std::move(ramp_)), period(period_), speed(speed_ * 0.5f) {}

void Ramp::sweep(float dt, const tovrel::Vec3& axis, float k) {
    timer += dt;
    // A long frame flips once and still moves its whole length in the new direction.
    if (timer > period) {
        speed = -speed;
        timer = -period;
    }
    if (!ramp) return;
    tovrel::Transform& t = ramp->transform();
    t.setPosition(t.position() + axis * (speed * k * dt));
}
