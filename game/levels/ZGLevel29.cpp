#include "game/levels/ZGLevel29.h"

#include <algorithm>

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
    // Copies of an inactive template stay inactive until they drop.
    if (redSphere && !redSphere->activeSelf()) {
        spare_.reserve(BALLS);
        for (int i = 0; i < BALLS; ++i) spare_.emplace_back(engine().instantiate(*redSphere));
        std::reverse(spare_.begin(), spare_.end());
    }
    if (goalSphere && !goalSphere->activeSelf()) spareGoal_ = &engine().instantiate(*goalSphere);
    invoke("instantiateRandomSphere", FIRST_BALL);
    invoke("instantiateGoalSphere", GOAL_TIME);
}

Object* ZGLevel29::place(Object* ready, const Object& original, float x, float scale) {
    Object& copy = ready ? *ready : engine().instantiate(original, Vec3(x, 0, 0), Quat(1, 0, 0, 0));
    if (ready) {
        copy.transform().setPosition(Vec3(x, 0, 0));
        copy.transform().setRotation(Quat(1, 0, 0, 0));
    }
    copy.transform().localScale = Vec3(scale);
    copy.setActive(true);
    return &copy;
}

void ZGLevel29::instantiateRandomSphere() {
    if (redSphere) {
        const float x = Random::level().range(RED_MIN_X, RED_MAX_X);
        Object* ready = spare_.empty() ? nullptr : spare_.back().get();
        if (!spare_.empty()) spare_.pop_back();
        place(ready, *redSphere, x, Random::level().range(MIN_SCALE, MAX_SCALE));
    }
    invoke("instantiateRandomSphere", BALL_INTERVAL);
}

void ZGLevel29::instantiateGoalSphere() {
    cancelInvoke();
    // A copy the shower did not need stays switched off and goes with the scene.
    Object* ready = spareGoal_.get();
    spareGoal_ = nullptr;
    if (goalSphere) place(ready, *goalSphere, GOAL_X, GOAL_SCALE);
}
