/*
 * Checks the target's position each frame and asks the engine to shift the world by whole steps
 * towards the origin, leaving z alone.
 */
#include "game/freeplay/OriginKeeper.h"

#include <cmath>

#include "engine/scene/Engine.h"

namespace {
float wholeSteps(float coordinate, float step) {
    if (!std::isfinite(coordinate)) return 0.0f;
    // Truncation rounds towards zero: with step 1024, 2500 gives -2048 and leaves 452, while -1500
    // gives 1024 and leaves -476.
    return -std::trunc(coordinate / step) * step;
}
}  // namespace

tovrel::Vec3 OriginKeeper::offsetFor(const tovrel::Vec3& position, float step, bool alongY) {
    // Written as a negated test so that NaN is refused along with zero and negative steps.
    if (!(step > 0) || !std::isfinite(step)) return tovrel::Vec3(0);
    return {wholeSteps(position.x, step), alongY ? wholeSteps(position.y, step) : 0.0f, 0.0f};
}

void OriginKeeper::describe(tovrel::Describer& d) {
    d.field("target", target);
    d.field("step", step, tovrel::range(1, 1e6));
    d.field("alongY", alongY);
}

void OriginKeeper::onFrame() {
    if (!target) return;
    const tovrel::Vec3 offset = offsetFor(target->transform().position(), step, alongY);
    if (offset == tovrel::Vec3(0)) return;
    engine().shiftWorld(offset);
    ++shifts_;
}
