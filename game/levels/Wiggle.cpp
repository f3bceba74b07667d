/*
 * Moves its object between a start position, read once in onStart, and a target that chooseTarget
 * draws again after each trip. onFrame works from the fraction of the trip done since timeStart.
 */
#include "game/levels/Wiggle.h"

#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

void Wiggle::describe(Describer& d) {
    d.field("curve", curve);
    d.field("distance", distance);
    d.field("speed", speed);
}

void Wiggle::onStart() {
    startPos = transform().position();
    chooseTarget();
    // The out-and-back time divides the clock: zero or less would make the position undefined.
    if (!(speed > 0)) {
        still = true;
        log::info("Wiggle on " + object().path() + ": speed " + std::to_string(speed) +
                  " is not positive; the object stays where it is");
    }
}

// Separate locals fix which draw goes to which axis, as the evaluation order of function arguments
// is not fixed.
void Wiggle::chooseTarget() {
    const float u1 = Random::of(RandomPurpose::Scenery).range(-1, 1);
    const float u2 = Random::of(RandomPurpose::Scenery).range(-1, 1);
    const float u3 = Random::of(RandomPurpose::Scenery).range(-1, 1);
    toPos = startPos + Vec3(u1 * distance.x, u2 * distance.y, u3 * distance.z);
    timeStart = engine().time().time();
}

void Wiggle::onFrame() {
    if (still) return;
    const float t = (engine().time().time() - timeStart) / speed;
    const float a = curve.evaluate(t);
    if (t > 1) {
        chooseTarget();
    } else if (t < 0.5f) {
        // A curve value of 0.25 is half way out. The curve should pass 0.5 at t = 0.5, or the
        // object jumps as the halves change over.
        transform().setPosition(lerp(startPos, toPos, 2 * a));
    } else {
        transform().setPosition(lerp(toPos, startPos, 2 * (a - 0.5f)));
    }
}
