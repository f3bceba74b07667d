#pragma once
#include "engine/scene/Component.h"

#include <vector>

// The ball shower: red balls rain down one column in bursts, a ball every BALL_INTERVAL, BURST
// balls at a time, with a lull of LULL seconds between bursts, for as long as the level lasts.
// Where each ball falls in the column and how big it is are drawn from the level's stream, but the
// column is narrow and the sizes close, so when the bursts and lulls pass any height, and where,
// is all but the same for every seed: the lull is what a player times, and the timing that works
// in one world works in every other. The goal ball drops at GOAL_TIME to the same place for every seed.
class ZGLevel29 : public tovrel::Component {
    TOVREL_COMPONENT(ZGLevel29)
public:
    static constexpr float FIRST_BALL = 0.5f;         // seconds of game time
    static constexpr float BALL_INTERVAL = 0.3f;   // seconds between the balls of a burst
    static constexpr int BURST = 6;                // balls per burst
    static constexpr float LULL = 2.8f;            // seconds from a burst's last ball to the next burst
    static constexpr float RED_MIN_X = -0.25f, RED_MAX_X = 0.25f;  // red balls appear at x in this range
    static constexpr float MIN_SCALE = 1.1f, MAX_SCALE = 1.3f;
    static constexpr float GOAL_TIME = 0.5f;       // seconds
    // The goal drops here, onto the floor beyond the shower, and rolls to the end wall.
    static constexpr float GOAL_X = 23;
    static constexpr float GOAL_SCALE = 4;
    // A ball below this has fallen past everything: it goes back to be dropped again.
    static constexpr float FALLEN_Y = -40;

    // Templates, kept inactive in the scene; each copy is switched on.
    tovrel::Handle<tovrel::Object> redSphere, goalSphere;

    void instantiateRandomSphere();
    void instantiateGoalSphere();

    // Balls falling now, and balls ready to drop.
    int liveBalls() const { return static_cast<int>(live_.size()); }
    int spareBalls() const { return static_cast<int>(spare_.size()); }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    // More than ever fall at once: a ball takes about three seconds to fall past FALLEN_Y.
    static constexpr int BALLS = 12;
    // Copies made before play and handed round: a copy made in the frame it drops would cost
    // dozens of allocations there, and a ball that has fallen away costs the physics nothing once off.
    std::vector<tovrel::Handle<tovrel::Object>> spare_, live_;
    tovrel::Handle<tovrel::Object> spareGoal_;
    int inBurst_ = 0;
    double nextBall_ = 0;  // game seconds
    tovrel::Object* place(tovrel::Object* ready, const tovrel::Object& original, float x, float scale);
};
