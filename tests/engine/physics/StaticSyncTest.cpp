// A fixed collider is registered with Bullet once and passed over while nothing about it changes;
// every way a script or the scene can move or change one must still reach Bullet.
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace tovrel;
using tovrel::testing::PhysicsFixture;

namespace {

class StaticSyncTest : public PhysicsFixture {};

struct Change {
    const char* what;
    std::function<void(Object& parent, Object& box)> apply;
    Vec3 now;  // a point inside the box after the change and outside it before
};

TEST_F(StaticSyncTest, EveryChangeToASettledColliderReachesTheWorld) {
    const Change changes[] = {
        {"moved by code", [](Object&, Object& b) { b.transform().localPosition = {5, 0, 0}; }, {5, 0, 0}},
        {"moved by its parent", [](Object& p, Object&) { p.transform().localPosition = {0, 5, 0}; }, {0, 5, 0}},
        {"turned by its parent",
         [](Object& p, Object& b) {
             b.transform().localPosition = {3, 0, 0};
             p.transform().localRotation = quatFromEuler({0, 0, 90});
         },
         {0, 3, 0}},
        {"scaled", [](Object&, Object& b) { b.transform().localScale = {8, 1, 1}; }, {3, 0, 0}},
        {"scaled by its parent", [](Object& p, Object&) { p.transform().localScale = {1, 8, 1}; }, {0, 3, 0}},
        {"resized", [](Object&, Object& b) { b.getComponent<BoxCollider>()->size = {1, 1, 8}; }, {0, 0, 3}},
        {"centre moved", [](Object&, Object& b) { b.getComponent<BoxCollider>()->center = {0, 0, -4}; }, {0, 0, -4}},
        {"carried by a kinematic piece",
         [](Object& p, Object&) {
             auto& rb = p.addComponent<Rigidbody>();
             rb.isKinematic = true;
             p.transform().localPosition = {-6, 0, 0};
         },
         {-6, 0, 0}},
    };
    for (const Change& c : changes) {
        engine->resetScene("physics-test");
        Object& parent = engine->createObject("parent");
        Object& b = box("box", {0, 0, 0}, {1, 1, 1}, &parent);
        steps(3);  // settled: passed over from here on
        ASSERT_EQ(world->overlapSphere(c.now, 0.1f).size(), 0u) << c.what;
        c.apply(parent, b);
        steps(1);
        EXPECT_EQ(world->overlapSphere(c.now, 0.1f).size(), 1u) << c.what;
        steps(2);
        EXPECT_EQ(world->overlapSphere(c.now, 0.1f).size(), 1u) << c.what << ", steps later";
    }
}

TEST_F(StaticSyncTest, ASettledColliderSwitchedOffAndOnLeavesAndComesBack) {
    Object& b = box("box", {0, 0, 0}, {1, 1, 1});
    steps(3);
    auto& collider = *b.getComponent<BoxCollider>();
    for (bool on : {false, true}) {
        collider.enabled = on;
        steps(1);
        EXPECT_EQ(world->overlapSphere({0, 0, 0}, 0.1f).size(), on ? 1u : 0u) << "enabled " << on;
    }
    b.setActive(false);
    steps(1);
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 0.1f).empty());
}

TEST_F(StaticSyncTest, ABallLandsOnAFloorMovedAfterItSettled) {
    Object& floor = box("floor", {0, 0, 0}, {10, 1, 10});
    steps(3);
    floor.transform().localPosition = {0, -5, 0};
    Object& b = ball("ball", {0, 0, 0});
    steps(150);
    // Resting on the floor's top at -4.5: not on the place the floor left, not fallen through.
    EXPECT_NEAR(b.transform().position().y, -4.0f, 0.05f);
}

}  // namespace
