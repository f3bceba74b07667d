#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Handle.h"

namespace tovrel {
class Object;
}

// One sliding ramp of a level script: it sweeps back and forth about its scene position.
class Ramp {
public:
    tovrel::Handle<tovrel::Object> ramp;
    float period = 0;  // seconds: the first sweep lasts this long, every later one twice as long
    float speed = 0;   // signed; the sign is the current direction
    float timer = 0;   // seconds into the current sweep

    // Keeps half the given speed, as the levels' tables are written with it.
    Ramp(tovrel::Handle<tovrel::Object> ramp, float period, float speed);

    // One frame of `dt` game seconds along the world `axis`, `k` world units per unit of speed and second.
    void sweep(float dt, const tovrel::Vec3& axis, float k);
};
