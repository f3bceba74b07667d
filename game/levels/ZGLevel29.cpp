#include "game/levels/ZGLevel29.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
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
        live_.reserve(BALLS);
        for (int i = 0; i < BALLS; ++i) spare_.emplace_back(engine().instantiate(*redSphere));
        std::reverse(spare_.begin(), spare_.end());
    }
    if (goalSphere && !goalSphere->activeSelf()) spareGoal_ = &engine().instantiate(*goalSphere);
    nextBall_ = engine().time().gameTimeExact() + FIRST_BALL;
    invoke("instantiateRandomSphere", FIRST_BALL);
    invoke("instantiateGoalSphere", GOAL_TIME);
}

void ZGLevel29::onFrame() {
    // A ball that fell past everything, or that the world's bounds switched off, is ready again.
    for (size_t i = 0; i < live_.size();) {
        Object* ball = live_[i].get();
        if (ball && ball->activeSelf() && ball->transform().position().y >= FALLEN_Y) {
            ++i;
            continue;
        }
        if (ball) {
            ball->setActive(false);
            spare_.push_back(live_[i]);
        }
        live_[i] = live_.back();
        live_.pop_back();
    }
}

Object* ZGLevel29::place(Object* ready, const Object& original, float x, float scale) {
    Object& copy = ready ? *ready : engine().instantiate(original, Vec3(x, 0, 0), Quat(1, 0, 0, 0));
    if (ready) {
        copy.transform().setPosition(Vec3(x, 0, 0));
        copy.transform().setRotation(Quat(1, 0, 0, 0));
        // Dropped again from rest, whatever it did before.
        if (auto* body = copy.getComponent<Rigidbody>()) {
            body->setVelocity(Vec3(0));
            body->setAngularVelocity(Vec3(0));
        }
    }
    copy.transform().localScale = Vec3(scale);
    copy.setActive(true);
    return &copy;
}

void ZGLevel29::instantiateRandomSphere() {
    if (redSphere) {
        const float x = Random::level().range(RED_MIN_X, RED_MAX_X);
        const float scale = Random::level().range(MIN_SCALE, MAX_SCALE);
        Object* ready = spare_.empty() ? nullptr : spare_.back().get();
        if (!spare_.empty()) spare_.pop_back();
        live_.emplace_back(place(ready, *redSphere, x, scale));
    }
    // Counted from when the ball was due, not from the frame it fell due in: the bursts keep their
    // beat at any frame rate.
    if (++inBurst_ < BURST) {
        nextBall_ += BALL_INTERVAL;
    } else {
        inBurst_ = 0;
        nextBall_ += LULL;
    }
    invoke("instantiateRandomSphere", static_cast<float>(std::max(0.0, nextBall_ - engine().time().gameTimeExact())));
}

void ZGLevel29::instantiateGoalSphere() {
    // A copy the level did not need stays switched off and goes with the scene.
    Object* ready = spareGoal_.get();
    spareGoal_ = nullptr;
    if (goalSphere) place(ready, *goalSphere, GOAL_X, GOAL_SCALE);
}
