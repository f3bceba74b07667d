#pragma once
#include "engine/scene/Component.h"

#include <vector>

// The ball shower: after a moment's quiet a red ball every half second at a random place and size
// over the sloping roof, until the goal ball drops into the notch at the roof's foot at 5 s and the
// shower stops. The reds roll down into the shaft below the notch until the goal plugs it; where
// the goal lands, and when, is the same for every seed, so watching it land before moving is the
// way through whatever the reds did.
class ZGLevel29 : public tovrel::Component {
    TOVREL_COMPONENT(ZGLevel29)
public:
    static constexpr float FIRST_BALL = 1;        // seconds of game time
    static constexpr float BALL_INTERVAL = 0.5f;  // seconds
    static constexpr float GOAL_TIME = 5;         // seconds
    static constexpr float RED_MIN_X = -20, RED_MAX_X = 20;  // red balls appear at x in this range
    // The goal drops here, over the notch between the roof's foot and the stopper wall; it is heavy
    // in the scene, so no red ball moves it out of its seat.
    static constexpr float GOAL_X = 29.9f;
    static constexpr float MIN_SCALE = 0.5f, MAX_SCALE = 5;
    static constexpr float GOAL_SCALE = 8;

    // Templates, kept inactive in the scene; each copy is switched on.
    tovrel::Handle<tovrel::Object> redSphere, goalSphere;

    void instantiateRandomSphere();
    void instantiateGoalSphere();

    void describe(tovrel::Describer& d) override;
    void onStart() override;

private:
    // Every ball of the shower, copied before play: a copy made in the frame it drops would cost
    // dozens of allocations there.
    static constexpr int BALLS = static_cast<int>((GOAL_TIME - FIRST_BALL) / BALL_INTERVAL) + 2;
    std::vector<tovrel::Handle<tovrel::Object>> spare_;
    tovrel::Handle<tovrel::Object> spareGoal_;
    tovrel::Object* place(tovrel::Object* ready, const tovrel::Object& original, float x, float scale);
};
