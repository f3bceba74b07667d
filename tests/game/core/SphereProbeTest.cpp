/*
 * Checks what a growth tap does with the colliders around the sphere: the jump it takes from the
 * nearest surface, and the end of the level when something red lies within the radius it is about
 * to have. ProbeScene holds the sphere still at a chosen size and height, and growFrom() sets a
 * velocity, calls growClicked() directly and returns the velocity that results. No frame runs in
 * between, so the difference is the jump alone, untouched by the solver.
 */
#include <gtest/gtest.h>

#include "game/persistence/Saver.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Color;
using tovrel::HapticType;
using tovrel::Vec3;

namespace {

// A sphere held still (no gravity) at a height over a floor whose top is y = 0.
struct ProbeScene {
    explicit ProbeScene(int size, float height, bool floor = true)
        : scene({.spherePosition = {0, height, 0}, .sphereGravity = false}) {
        // Runs inside start() below, when the scene member is already built. Without the floor the
        // sphere has nothing within reach.
        scene.extra = [this, floor](tovrel::Engine&) {
            if (floor) scene.addBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
        };
        scene.start();
        scene.sphere->SLevel(size);
        // Both ends are the same size, so the sphere takes it straight away and no timed step is
        // left running when the test taps.
        scene.sphere->animateSizeChange(size, size, 1);
    }
    Vec3 growFrom(Vec3 velocity) {
        scene.body().setVelocity(velocity);
        scene.sphere->growClicked();
        return scene.body().velocity();
    }
    SphereScene scene;
};

TEST(SphereProbe, JumpOnGrowthStrengthAndDirection) {
    struct Case {
        const char* what;
        int size;
        float height;  // of the centre over the floor
        Vec3 velocity;
        float strength;
        Vec3 expected;
    };
    const float k2 = 22 * 0.54f;
    // The change of velocity is distance x strength x 22 x a factor for the size: 1 at size 0,
    // 0.54 at size 2 and 0.31 at size 3. Strength is 1 less the gap between surface and ball, at
    // most 1. At size 2 the radius is 1.5, so a height of 1.75 leaves a gap of 0.25, a strength of
    // 0.75 and a push of 1.75 x 0.75 x 11.88 = 15.6 downwards. When the sphere is leaving the
    // surface the push turns round and halves, while the reported strength stays 1.
    const Case cases[] = {
        {"resting: full push into the floor", 2, 1.5f, {0, 0, 0}, 1, {0, -1.5f * k2, 0}},
        {"rolling along: full push", 2, 1.5f, {5, 0, 0}, 1, {5, -1.5f * k2, 0}},
        // Solver noise along the normal while rolling must not flip the jump.
        {"rolling with a slight lift: full push", 2, 1.5f, {5, 0.03f, 0}, 1, {5, 0.03f - 1.5f * k2, 0}},
        {"rising off the floor: half the push", 2, 1.5f, {5, 0.2f, 0}, 1, {5, 0.2f + 0.75f * k2, 0}},
        {"falling onto it: full push", 2, 1.5f, {0, -3, 0}, 1, {0, -3 - 1.5f * k2, 0}},
        {"flying away: half the push further", 2, 1.5f, {0, 5, 0}, 1, {0, 5 + 0.75f * k2, 0}},
        {"a gap of 0.25", 2, 1.75f, {0, 0, 0}, 0.75f, {0, -1.75f * 0.75f * k2, 0}},
        {"cutting into the ball", 2, 1.2f, {0, 0, 0}, 1, {0, -1.2f * k2, 0}},
        {"smallest size", 0, 0.5f, {0, 0, 0}, 1, {0, -0.5f * 22, 0}},
        {"size 3", 3, 2.2f, {0, 0, 0}, 0.8f, {0, -2.2f * 0.8f * 22 * 0.31f, 0}},
        {"out of reach", 2, 2.01f, {1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        ProbeScene p(c.size, c.height);
        const Vec3 v = p.growFrom(c.velocity);
        EXPECT_NEAR(p.scene.sphere->getJumpStrength(), c.strength, 1e-4f) << c.what;
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << c.what;
        // Out of reach leaves a zero vector, not the one to a surface too far away.
        if (c.strength == 0) {
            EXPECT_EQ(p.scene.sphere->getJumpNormal(), Vec3(0)) << c.what;
        }
        // The growth starts whether or not there was a surface to jump from.
        EXPECT_TRUE(p.scene.sphere->isScalingUp()) << c.what;
        EXPECT_EQ(p.scene.summary->summaryCalls, 0) << c.what;
    }
}

TEST(SphereProbe, ASecondGrowthTapInTheSameStepJumpsAgain) {
    ProbeScene p(2, 1.5f);
    const float push = 1.5f * 22 * 0.54f;
    EXPECT_NEAR(p.growFrom(Vec3(0)).y, -push, 1e-3f);
    // The first push left the sphere moving at 17.82 towards the floor, so the second is again a
    // full one and not the halved push away.
    p.scene.sphere->growClicked();
    EXPECT_NEAR(p.scene.body().velocity().y, -2 * push, 1e-3f);
    EXPECT_EQ(p.scene.sphere->SLevel(), 2);
}

TEST(SphereProbe, NoColliderNoJump) {
    ProbeScene p(2, 10, false);
    // Exact equality is right here, since nothing at all is added to the velocity.
    EXPECT_EQ(p.growFrom({1, 2, 3}), Vec3(1, 2, 3));
    EXPECT_EQ(p.scene.sphere->getJumpNormal(), Vec3(0));
    EXPECT_EQ(p.scene.sphere->getJumpStrength(), 0);
}

TEST(SphereProbe, TheNearestSurfaceWinsAndTheFirstOfEqualOnes) {
    // A wall whose face is 1.8 to the right: the floor at 1.5 is nearer.
    {
        // The wall's face is within the grown radius of 2, so both surfaces are candidates and
        // distance has to decide.
        ProbeScene p(2, 1.5f);
        p.scene.addBox("Wall", {2.3f, 5, 0}, {1, 20, 20});
        p.growFrom(Vec3(0));
        // The vector runs from the surface point to the centre and keeps its length, so 1.5 is the
        // distance as well as the direction. It is not a unit normal.
        EXPECT_NEAR(p.scene.sphere->getJumpNormal().y, 1.5f, 1e-4f);
        EXPECT_NEAR(p.scene.sphere->getJumpNormal().x, 0, 1e-4f);
    }
    // A wall made before the floor, both at 1.5: the wall came first.
    {
        // Built without ProbeScene, which makes its floor during start() and so would always put
        // it before the wall.
        SphereScene scene({.spherePosition = {0, 1.5f, 0}, .sphereGravity = false});
        scene.extra = [&scene](tovrel::Engine&) {
            scene.addBox("Wall", {2, 5, 0}, {1, 20, 20});
            scene.addBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
        };
        scene.start();
        scene.sphere->growClicked();
        // The wall is on the right, so the vector from its face to the centre points left.
        EXPECT_NEAR(scene.sphere->getJumpNormal().x, -1.5f, 1e-4f);
        EXPECT_NEAR(scene.sphere->getJumpNormal().y, 0, 1e-4f);
    }
}

TEST(SphereProbe, RedWithinTheGrownRadiusEndsTheLevelOnceBeforeTheGrowthShows) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> reds;  // tag, material name ("" none)
        const char* ballMaterial;                               // "" means the ball turned pure red
    };
    // The Untagged rows have nothing red about them except the name of their material. In the last
    // row both boxes count as red, and the ball must take the material of the first.
    const Case cases[] = {
        {"red by tag, no renderer", {{"RedTag", ""}}, ""},
        {"red by tag lends its material", {{"RedTag", "PlainMat"}}, "PlainMat"},
        {"red by material", {{"Untagged", "lavaredMat (Instance)"}}, "lavaredMat (Instance)"},
        {"two reds: the first decides", {{"Untagged", "firstredMat"}, {"RedTag", "second"}}, "firstredMat"},
    };
    for (const Case& c : cases) {
        ProbeScene p(2, 1.5f);
        // Half the box's width is 1.5, so 3.3 puts the face at 1.8: beyond the present radius of
        // 1.5, but within the 2.0 the sphere is growing to. A second box has its face at 1.9.
        float x = 3.3f;  // faces at 1.8 from the centre, then further out
        for (auto& [tag, material] : c.reds) {
            p.scene.addBox("Red", {x, 1.5f, 0}, {3, 1, 1}, tag, material);
            x += 0.1f;
        }
        // Drops whatever the set-up played, because the list is compared as a whole below.
        p.scene.haptics->clear();
        const Vec3 v = p.growFrom(Vec3(0));
        // One call even with two reds in reach.
        EXPECT_EQ(p.scene.summary->summaryCalls, 1) << c.what;
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(3), 1) << c.what;
        EXPECT_FALSE(p.scene.summary->lastCall.completed) << c.what;
        EXPECT_TRUE(p.scene.summary->lastCall.scoreIsTime) << c.what;
        EXPECT_EQ(p.scene.haptics->played, std::vector{HapticType::Failure}) << c.what;
        EXPECT_TRUE(sphereControl::ignoreInput) << c.what;
        EXPECT_FLOAT_EQ(p.scene.engine->time().timeScale, 0.05f) << c.what;
        EXPECT_FALSE(p.scene.hudObject->activeSelf()) << c.what;
        // A box given no material name has no renderer, so there is no material to lend and the
        // ball's own colour changes instead.
        if (std::string(c.ballMaterial).empty()) {
            EXPECT_EQ(p.scene.shownBall().color, Color::red()) << c.what;
        } else {
            EXPECT_EQ(p.scene.shownBall().name, c.ballMaterial) << c.what;
        }
        // The floor is still the nearest surface, and the jump still comes after the end.
        EXPECT_NEAR(v.y, -1.5f * 22 * 0.54f, 1e-3f) << c.what;
        EXPECT_EQ(p.scene.sphere->SLevel(), 2) << c.what;
    }
}

// The reach is the radius of the next size, 2.0. The floor is still within it, so the sphere jumps
// as usual and the level goes on.
TEST(SphereProbe, RedJustBeyondTheGrownRadiusIsNotTouched) {
    ProbeScene p(2, 1.5f);
    p.scene.addBox("Red", {3.6f, 1.5f, 0}, {3, 1, 1}, "RedTag");  // face at 2.1
    p.growFrom(Vec3(0));
    EXPECT_EQ(p.scene.summary->summaryCalls, 0);
    EXPECT_FALSE(sphereControl::ignoreInput);
}

}  // namespace
