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

// A parent is looked at once in a step however many settled colliders hang from it: each of them
// still follows it, step after step.
TEST_F(StaticSyncTest, SettledCollidersSharingAParentAllFollowIt) {
    Object& parent = engine->createObject("parent");
    const float xs[] = {-3, 0, 3};
    for (float x : xs) box("box", {x, 0, 0}, {1, 1, 1}, &parent);
    steps(3);
    std::vector<Collider*> found;
    for (float y : {5.0f, -2.0f, 7.0f}) {
        parent.transform().localPosition = {0, y, 0};
        steps(1);
        for (float x : xs) {
            world->overlapSphereAsStepped({x, y, 0}, 0.1f, found);
            EXPECT_EQ(found.size(), 1u) << "the box at x " << x << " with its parent at y " << y;
        }
    }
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

// A part of a moving body keeps its pose in the body from step to step until something it is made
// from changes: every such change must reach the body's shape.
TEST_F(StaticSyncTest, EveryChangeToAPartOfAMovingBodyReachesItsShape) {
    struct PartChange {
        const char* what;
        std::function<void(Object& piece, Object& middle, Object& part)> apply;
        Vec3 now;  // a point on the part after the change and off it before
    };
    Object* second = nullptr;  // a body standing by, so taking a part over registers nothing new
    const PartChange changes[] = {
        {"part moved", [](Object&, Object&, Object& p) { p.transform().localPosition = {4, 0, 0}; }, {4, 0, 0}},
        {"part turned about an offset centre",
         [](Object&, Object&, Object& p) {
             p.getComponent<BoxCollider>()->center = {3, 0, 0};
             p.transform().localRotation = quatFromEuler({0, 90, 0});
         },
         {0, 0, -3}},
        {"part scaled", [](Object&, Object&, Object& p) { p.transform().localScale = {1, 1, 9}; }, {0, 0, 4}},
        {"object between moved", [](Object&, Object& m, Object&) { m.transform().localPosition = {0, 0, -4}; }, {0, 0, -4}},
        {"body scaled",
         [](Object& b, Object&, Object& p) {
             p.transform().localPosition = {1, 0, 0};
             b.transform().localScale = {5, 1, 1};
         },
         {5, 0, 0}},
        {"centre moved", [](Object&, Object&, Object& p) { p.getComponent<BoxCollider>()->center = {-4, 0, 0}; }, {-4, 0, 0}},
        {"part resized", [](Object&, Object&, Object& p) { p.getComponent<BoxCollider>()->size = {1, 1, 9}; }, {0, 0, 4}},
        {"scaled above the body", [](Object& b, Object&, Object&) { b.parent()->transform().localScale = {1, 1, 9}; },
         {0, 0, 4}},
        {"carried over to another body", [&second](Object&, Object& m, Object&) { m.setParent(second, false); },
         {6, 0, 0}},
    };
    auto hits = [&](const Vec3& at) {
        RaycastHit hit;
        return world->raycast(at + Vec3(0, 5, 0), {0, -1, 0}, hit, 10.0f);
    };
    for (const PartChange& c : changes) {
        engine->resetScene("physics-test");
        Object& root = engine->createObject("root");
        Object& piece = engine->createObject("piece");
        piece.setParent(&root, false);
        piece.addComponent<Rigidbody>().isKinematic = true;
        second = &engine->createObject("second");
        second->transform().localPosition = {6, 0, 0};
        second->addComponent<Rigidbody>().isKinematic = true;
        Object& middle = engine->createObject("middle");
        middle.setParent(&piece, false);
        // Two parts, so the body's shape is a compound with each part at its pose.
        box("other", {0, 0, 20}, {1, 1, 1}, &piece);
        Object& part = box("part", {0, 0, 0}, {1, 1, 1}, &middle);
        steps(3);
        ASSERT_FALSE(hits(c.now)) << c.what;
        ASSERT_TRUE(hits({0, 0, 20})) << c.what;
        c.apply(piece, middle, part);
        steps(1);
        EXPECT_TRUE(hits(c.now)) << c.what;
        steps(2);
        EXPECT_TRUE(hits(c.now)) << c.what << ", steps later";
    }
}

}  // namespace
