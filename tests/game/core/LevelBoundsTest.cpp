// A numbered level has bounds: the box around its colliders at load widened by 20 m (or the box the
// scene declares), its bottom at -150 or lower. The sphere leaving them fails; other bodies leaving
// them are taken out of the physics world.
#include <gtest/gtest.h>

#include "game/core/LevelBounds.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using namespace tovrel;

namespace {

// A block 10 m long and 30 m tall at the origin, around the sphere at (0, 10, 0): the colliders
// span x -5..5, y -15..15, z -2..2, so the bounds are x -25..25, y -150..35, z -22..22.
void blockAtOrigin(SphereScene& scene) {
    scene.extra = [&scene](Engine&) { scene.addBox("Block", Vec3(0), Vec3(10, 30, 4)); };
}

}  // namespace

TEST(LevelBounds, TheSphereFailsOnLeavingInAnyDirectionAndOnlyInNumberedLevels) {
    struct Case {
        Vec3 at;
        int level;
        bool ends;
    };
    const Case cases[] = {
        {{25.5f, 5, 0}, 3, true},   {{24.5f, 5, 0}, 3, false},   {{-25.5f, 5, 0}, 3, true},
        {{-24.5f, 5, 0}, 3, false}, {{0, 35.2f, 0}, 3, true},    {{0, 34.8f, 0}, 3, false},
        {{0, 5, 22.5f}, 3, true},   {{0, 5, -22.5f}, 3, true},   {{0, 5, 21.5f}, 3, false},
        {{0, -149, 0}, 3, false},   {{0, -150.5f, 0}, 3, true},  {{0, 400, 0}, 0, true},
        {{400, 5, 0}, -2, false},   {{0, 400, 0}, -4, false},
    };
    for (const Case& c : cases) {
        SphereScene scene({.sphereGravity = false});
        blockAtOrigin(scene);
        scene.start();
        IntroLevelScript::shrinkPromptDismissed = true;
        sphereControl::currentLevel = c.level;
        const std::optional<Aabb> box = LevelBounds::of(*scene.engine);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->max.x, 25, 1e-4f);
        EXPECT_NEAR(box->max.y, 35, 1e-4f);
        EXPECT_NEAR(box->min.z, -22, 1e-4f);
        EXPECT_EQ(box->min.y, -150);
        scene.sphereObject->transform().setPosition(c.at);
        scene.frame();
        EXPECT_EQ(scene.summary->summaryCalls, c.ends ? 1 : 0) << c.at.x << " " << c.at.y << " " << c.at.z << " level " << c.level;
        if (c.ends) {
            EXPECT_FALSE(scene.summary->lastCall.completed);
            EXPECT_EQ(scene.shownBall().color, Color::red());
            // The sphere itself stays in the world, moving on in the slow motion behind the summary.
            EXPECT_TRUE(scene.sphereObject->activeSelf());
        }
    }
}

TEST(LevelBounds, ADeclaredBoxWinsButItsBottomNeverLiesAboveTheFallLimit) {
    SphereScene scene({.sphereGravity = false, .bounds = SceneBounds{Vec3(-100, -20, -5), Vec3(300, 50, 5)}});
    blockAtOrigin(scene);
    scene.start();
    const std::optional<Aabb> box = LevelBounds::of(*scene.engine);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->min, Vec3(-100, -150, -5));
    EXPECT_EQ(box->max, Vec3(300, 50, 5));
    sphereControl::currentLevel = 3;
    scene.sphereObject->transform().setPosition({250, 5, 0});  // outside the colliders' box, inside the declared one
    scene.frame();
    EXPECT_EQ(scene.summary->summaryCalls, 0);
    scene.sphereObject->transform().setPosition({0, 5, 6});
    scene.frame();
    EXPECT_EQ(scene.summary->summaryCalls, 1);
}

TEST(LevelBounds, OtherBodiesThatLeaveAreSwitchedOffAndMeetNothing) {
    SphereScene scene({.sphereGravity = false});
    Object* escaping = nullptr;
    Object* resting = nullptr;
    Object* kinematic = nullptr;
    scene.extra = [&](Engine& e) {
        scene.addBox("Floor", Vec3(0), Vec3(10, 1, 4));
        auto ball = [&](const char* name, Vec3 at, bool isKinematic) {
            Object& o = e.createObject(name);
            o.transform().setPosition(at);
            o.addComponent<SphereCollider>().radius = 0.5f;
            o.addComponent<Rigidbody>().isKinematic = isKinematic;
            return &o;
        };
        escaping = ball("Escaping", Vec3(3, 5, 0), false);
        resting = ball("Resting", Vec3(-3, 1, 0), false);
        kinematic = ball("Kinematic", Vec3(0, 8, 0), true);
    };
    scene.start();
    sphereControl::currentLevel = 3;
    escaping->getComponent<Rigidbody>()->setVelocity({60, 0, 0});
    kinematic->transform().setPosition({40, 8, 0});  // content moves its kinematic pieces where it likes
    scene.frames(60);
    EXPECT_FALSE(escaping->activeSelf());
    EXPECT_TRUE(resting->activeSelf());
    EXPECT_TRUE(kinematic->activeSelf());
    EXPECT_EQ(scene.physics->overlapSphere(escaping->transform().position(), 2).size(), 0u);
    EXPECT_EQ(scene.summary->summaryCalls, 0);
}
