#pragma once
#include "engine/scene/Component.h"

#include <vector>

// The ball shower: after a quiet start a red ball every half second at a random place and size,
// until the goal ball drops in at 45 s and the shower stops.
class ZGLevel29 : public tovrel::Component {
    TOVREL_COMPONENT(ZGLevel29)
public:
    static constexpr float FIRST_BALL = 4;       // seconds of game time
    static constexpr float BALL_INTERVAL = 0.5f;  // seconds
    static constexpr float GOAL_TIME = 45;       // seconds
    static constexpr float SPREAD = 20;          // balls appear at x in [-SPREAD, SPREAD]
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
