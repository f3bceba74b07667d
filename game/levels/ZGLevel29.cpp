#include "game/levels/ZGLevel29.h"

#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "game/core/Templates.h"

using namespace tovrel;

void ZGLevel29::describe(Describer& d) {
    d.field("redSphere", redSphere);
    d.field("goalSphere", goalSphere);
    d.method("instantiateRandomSphere", this, &ZGLevel29::instantiateRandomSphere);
    d.method("instantiateGoalSphere", this, &ZGLevel29::instantiateGoalSphere);
}

void ZGLevel29::onStart() {
    dropSelfCopyingTemplate(*this, redSphere, "redSphere");
    dropSelfCopyingTemplate(*this, goalSphere, "goalSphere");
    invoke("instantiateRandomSphere", FIRST_BALL);
    invoke("instantiateGoalSphere", GOAL_TIME);
}

Object* ZGLevel29::place(const Object& original, float x, float scale) {
    Object& copy = engine().instantiate(original, Vec3(x, 0, 0), Quat(1, 0, 0, 0));
    copy.transform().localScale = Vec3(scale);
    copy.setActive(true);
    return &copy;
}

void ZGLevel29::instantiateRandomSphere() {
    if (redSphere) {
        const float x = Random::range(-SPREAD, SPREAD);
        place(*redSphere, x, Random::range(MIN_SCALE, MAX_SCALE));
    }
    invoke("instantiateRandomSphere", BALL_INTERVAL);
}

void ZGLevel29::instantiateGoalSphere() {
    cancelInvoke();
    if (goalSphere) place(*goalSphere, Random::range(-SPREAD, SPREAD), GOAL_SCALE);
}
