// Colliders and bodies that come, go and change while the world runs.
#include "PhysicsFixture.h"

using namespace tovrel;
using tovrel::testing::PhysicsFixture;

namespace {

class LifecycleTest : public PhysicsFixture {};

// The bits of i choose the sign on x, y and z, so corner 5 (bits 0 and 2) is (0.5, -0.5, 0.5). The
// triangle list below relies on this numbering.
std::vector<Vec3> unitCube() {
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    return v;
}
// Two triangles for each of the six faces; the first two, 0 1 3 and 0 3 2, make up the face at z =
// -0.5.
const std::vector<uint32_t> kCubeTriangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};

TEST_F(LifecycleTest, CompoundBodyLosesAndGainsPartsWhileItMoves) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& body = engine->createObject("body");
    // The body has no collider itself; its shape is made up of its children's boxes, which is why
    // losing or gaining a child changes it.
    body.transform().localPosition = {0, 3, 0};
    body.addComponent<Rigidbody>();
    Object& left = box("left", {-1, 0, 0}, {1, 1, 1}, &body);
    Object& right = box("right", {1, 0, 0}, {1, 1, 1}, &body);
    steps(20);
    engine->destroy(left);
    steps(20);
    // The added ball sits at the box's centre. Once the box is scaled by 1.5 the ball's radius is
    // 0.6, still inside the box's half size of 0.75, so the box's face decides the resting height.
    engine->createObject("late", &right).addComponent<SphereCollider>().radius = 0.4f;
    right.transform().localScale = Vec3(1.5f);
    steps(100);
    // Resting on the scaled box: its centre 0.75 above the floor.
    EXPECT_NEAR(right.transform().position().y, 0.75f, 0.05f);
    // The floor has no Rigidbody and is not counted as a body.
    EXPECT_EQ(world->stats().bodies, 1u);
}

// The contact points of a resting ball lie on its old surface; shrunk, it must not rest on them.
TEST_F(LifecycleTest, BallShrunkAtRestFallsOntoTheFloor) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& b = engine->createObject("ball");
    b.transform().localPosition = {0, 1.5f, 0};
    b.transform().localScale = Vec3(3);
    b.addComponent<SphereCollider>();
    b.addComponent<Rigidbody>();
    steps(150);
    EXPECT_NEAR(b.transform().position().y, 1.5f, 0.02f);
    // The default radius of 0.5 goes from 1.5 to 1.0 in world size. The ball hangs 0.5 above the
    // floor at that moment and has to start falling again from rest.
    b.transform().localScale = Vec3(2);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.02f);
}

TEST_F(LifecycleTest, AddingARigidbodyLaterTurnsAStaticColliderDynamic) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& b = engine->createObject("ball");
    b.transform().localPosition = {0, 3, 0};
    b.addComponent<SphereCollider>();
    steps(10);
    // Compared exactly: without a Rigidbody nothing may move the object, not even by a rounding
    // error.
    EXPECT_EQ(b.transform().position().y, 3);
    b.addComponent<Rigidbody>();
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST_F(LifecycleTest, MeshCollidersOnBodiesRestAsTheirHull) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    // Both kinds expect the same height, because on a moving body even the plain surface has to
    // act as a solid cube. They stand 6 m apart so that neither touches the other.
    for (bool convex : {true, false}) {
        Object& o = engine->createObject(convex ? "convex" : "surface");
        o.transform().localPosition = {convex ? -3.0f : 3.0f, 3, 0};
        auto& mc = o.addComponent<MeshCollider>();
        mc.convex = convex;
        mc.setMesh(unitCube(), kCubeTriangles);
        o.addComponent<Rigidbody>();
    }
    steps(150);
    EXPECT_NEAR(engine->findRoot("convex")->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(engine->findRoot("surface")->transform().position().y, 0.5f, 0.03f);
}

TEST_F(LifecycleTest, ColliderTurnedIntoATriggerStopsBlocking) {
    Object& floor = box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& b = ball("ball", {0, 1, 0});
    steps(50);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    floor.getComponent<BoxCollider>()->isTrigger = true;
    steps(50);
    EXPECT_LT(b.transform().position().y, -1);
    // Resized while it is a trigger, so turning it solid again must also bring in the new size.
    floor.getComponent<BoxCollider>()->size = {30, 1, 30};
    floor.getComponent<BoxCollider>()->isTrigger = false;
    b.transform().setPosition({0, 3, 0});
    // Moving a body through its transform keeps its velocity. The roughly 9.8 m/s gained in one
    // second of falling must be cleared, or the ball would hit the floor at that speed plus the
    // new fall.
    b.getComponent<Rigidbody>()->setVelocity(Vec3(0));
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST_F(LifecycleTest, KinematicSwitchAndDeactivationKeepTheWorldSound) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& b = ball("ball", {0, 3, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->isKinematic = true;
    steps(20);
    EXPECT_EQ(b.transform().position().y, 3);
    rb->isKinematic = false;
    b.setActive(false);
    steps(20);
    // Neither the kinematic phase nor the inactive one may move the ball, so it is still exactly
    // at its starting height.
    EXPECT_EQ(b.transform().position().y, 3);
    b.setActive(true);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST_F(LifecycleTest, SceneChangeDropsEverythingOfTheOldScene) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    ball("ball", {0, 3, 0});
    steps(10);
    engine->resetScene("next");
    EXPECT_EQ(world->stats().colliders, 0u);
    EXPECT_EQ(world->stats().bodies, 0u);
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 100).empty());
    Object& b = ball("ball", {0, 0, 0});
    steps(50);
    // One second of free fall is about 5 m, so the ball passes -4 only if nothing holds it.
    EXPECT_LT(b.transform().position().y, -4);  // no floor left behind
}

}  // namespace
