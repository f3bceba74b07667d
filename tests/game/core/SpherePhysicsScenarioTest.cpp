#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Vec3;

namespace {

// Real physics: a floor whose top is y = 0 and the sphere (radius 1.5 at its starting size).
TEST(SpherePhysicsScenario, DroppedOntoAFloorItRestsAndAGrowthPushesItIntoTheFloor) {
    SphereScene scene({.spherePosition = {0, 4, 0}});
    scene.extra = [&scene](tovrel::Engine&) { scene.addBox("Floor", {0, -0.5f, 0}, {40, 1, 40}); };
    scene.start();
    scene.frames(180);
    const Vec3 rest = scene.sphereObject->transform().position();
    EXPECT_NEAR(rest.y, 1.5f, 0.05f);
    EXPECT_LT(glm::length(scene.body().velocity()), 0.05f);
    EXPECT_EQ(scene.summary->summaryCalls, 0);

    scene.input->tap(900, 300);
    scene.frame();
    // The full push, towards the floor: 22 x 0.54 x |p - c|, about the radius.
    EXPECT_NEAR(scene.sphere->getJumpStrength(), 1, 1e-4f);
    EXPECT_NEAR(scene.sphere->getJumpNormal().y, rest.y, 0.05f);
    EXPECT_LT(scene.body().velocity().y, -0.5f * 22 * 0.54f * 1.4f);

    // The floor holds, the step completes, and the sphere settles at its new radius.
    scene.frames(240);
    EXPECT_EQ(scene.sphere->SLevel(), 3);
    EXPECT_NEAR(scene.sphereObject->transform().position().y, 2.0f, 0.1f);
    EXPECT_EQ(scene.summary->summaryCalls, 0);
}

TEST(SpherePhysicsScenario, RollingIntoTheGoalCompletesWithTheLevelTime) {
    SphereScene scene({.spherePosition = {0, 1.5f, 0}});
    scene.extra = [&scene](tovrel::Engine&) {
        scene.addBox("Floor", {20, -0.5f, 0}, {60, 1, 10});
        scene.addBox("Goal", {12, 1.5f, 0}, {1, 3, 6}, "Untagged", "GoalMat");
    };
    scene.start();
    scene.body().setVelocity({6, 0, 0});
    scene.sphere->lastVelocity = {6, 0, 0};
    float endedAt = -1;
    for (int i = 0; i < 600 && scene.summary->summaryCalls == 0; ++i) {
        scene.frame();
        endedAt = GameUI::time;
    }
    ASSERT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_TRUE(scene.summary->lastCall.completed);
    EXPECT_TRUE(scene.summary->lastCall.scoreIsTime);
    EXPECT_EQ(scene.summary->lastCall.level, 3);
    EXPECT_FLOAT_EQ(scene.summary->lastCall.score, endedAt);
    EXPECT_GT(endedAt, 1.0f);  // about 10 m at 6 m/s
    EXPECT_LT(endedAt, 4.0f);
    EXPECT_EQ(scene.shownBall().name, "GoalMat");
    // The goal's success, and the knock of running into it.
    EXPECT_EQ(std::count(scene.haptics->played.begin(), scene.haptics->played.end(), tovrel::HapticType::Success), 1);
    EXPECT_FLOAT_EQ(scene.engine->time().timeScale, 0.05f);
    EXPECT_FALSE(scene.hudObject->activeSelf());
}

}  // namespace
