/*
 * Checks what a physics world answers when asked about places: which colliders a sphere overlaps,
 * what a ray hits first, and which point of a collider is nearest to a given one. Each test builds
 * a small scene through the shared fixture, asks, changes the scene and asks again. Whether a step
 * is run between the change and the question is part of what is tested, so adding or removing one
 * changes a test's meaning. Expected values are worked out by hand from positions, sizes and
 * scales.
 */
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace tovrel;
using tovrel::testing::PhysicsFixture;

namespace {

class QueryTest : public PhysicsFixture {
protected:
    // Keeps the order and any repeats of the query's result, so comparing the lists also checks
    // order. The pointers are followed unchecked and must not be null.
    std::vector<std::string> names(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->object().name);
        return out;
    }
};

// No step is run here, so the queries must take in the objects just made by themselves.
TEST_F(QueryTest, OverlapSphereHonoursLayerMaskTriggersAndCreationOrder) {
    // Made before "a" on purpose: a result sorted by name would put them the other way round.
    box("c", {1.2f, 0, 0}, {1, 1, 1});
    box("a", {-1.2f, 0, 0}, {1, 1, 1});
    // Its nearest face is at x 4.5, well outside every sphere asked about.
    Object& far = box("far", {5, 0, 0}, {1, 1, 1});
    Object& other = box("otherLayer", {0, 1.2f, 0}, {1, 1, 1});
    other.layer = 8;
    Object& trig = box("trigger", {0, -1.2f, 0}, {1, 1, 1});
    trig.getComponent<BoxCollider>()->isTrigger = true;
    Object& body = ball("body", {0, 0, 1.2f});
    body.getComponent<Rigidbody>()->useGravity = false;
    (void)far;

    // Each near object has its surface 0.7 from the origin (1.2 less 0.5), within the radius of 1.
    // With no trigger argument, triggers are reported.
    EXPECT_EQ(names(world->overlapSphere({0, 0, 0}, 1.0f, layerBit(0))),
              (std::vector<std::string>{"c", "a", "trigger", "body"}));
    EXPECT_EQ(names(world->overlapSphere({0, 0, 0}, 1.0f, layerBit(0), QueryTriggers::Ignore)),
              (std::vector<std::string>{"c", "a", "body"}));
    EXPECT_EQ(names(world->overlapSphere({0, 0, 0}, 1.0f, layerBit(8))), (std::vector<std::string>{"otherLayer"}));
    // With no mask the object on layer 8 joins the other four.
    EXPECT_EQ(world->overlapSphere({0, 0, 0}, 1.0f).size(), 5u);
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 0.5f).empty());               // gap of 0.2 to each
    EXPECT_EQ(world->overlapSphere({0, 0, 0}, 0.7f, kAllLayers).size(), 5u);  // touching counts
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, -1).empty());
}

TEST_F(QueryTest, OverlapSeesObjectsMovedSinceTheLastStepAndSkipsInactiveOnes) {
    Object& o = box("moved", {50, 0, 0}, {1, 1, 1});
    steps(1);
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 1).empty());
    // No step follows the move, yet the next query must find the box at its new place.
    o.transform().localPosition = {0, 0, 0};
    EXPECT_EQ(world->overlapSphere({0, 0, 0}, 1).size(), 1u);
    o.setActive(false);
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 1).empty());
}

// The cheap query answers from the world the last step left, and never brings it up to date
// itself: the next step still finds what game code changed, as if no query had been made.
TEST_F(QueryTest, OverlapAsSteppedLooksAtTheSteppedWorld) {
    // The same vector serves every call, so a query must replace what an earlier one left in it,
    // even when it finds nothing.
    std::vector<Collider*> found;
    Object& o = box("moved", {50, 0, 0}, {1, 1, 1});
    world->overlapSphereAsStepped({50, 0, 0}, 1, found);
    EXPECT_TRUE(found.empty()) << "not in the world before its first step";
    steps(1);
    world->overlapSphereAsStepped({50, 0, 0}, 1, found);
    ASSERT_EQ(names(found), (std::vector<std::string>{"moved"}));

    o.transform().localPosition = {0, 0, 0};
    world->overlapSphereAsStepped({0, 0, 0}, 1, found);
    EXPECT_TRUE(found.empty()) << "looked for where the step left it";
    steps(1);
    world->overlapSphereAsStepped({0, 0, 0}, 1, found);
    EXPECT_EQ(found.size(), 1u);

    o.setActive(false);
    world->overlapSphereAsStepped({0, 0, 0}, 1, found);
    EXPECT_TRUE(found.empty()) << "switched off since the step";
    // Off and on again with no step between: the collider is still known where the last step put
    // it.
    o.setActive(true);
    world->overlapSphereAsStepped({0, 0, 0}, 1, found);
    EXPECT_EQ(found.size(), 1u);
    world->overlapSphereAsStepped({0, 0, 0}, -1, found);
    EXPECT_TRUE(found.empty());
}

// One question in world coordinates and its answer; the text names the case when it fails.
struct ClosestCase {
    const char* what;
    Vec3 query;
    Vec3 expected;
};

TEST_F(QueryTest, ClosestPointOnABoxRotatedAndScaled) {
    Object& o = box("box", {1, 0, 0}, {2, 2, 2});
    o.transform().setEulerAngles({0, 0, 45});
    o.transform().localScale = {2, 1, 1};  // local half extents 2, 1, 1
    auto* c = o.getComponent<BoxCollider>();
    // Read after the turn, so the cases can be written along the box's own axes: 5 along right is
    // cut to the half extent 2, 4 along up to 1.
    Vec3 right = o.transform().right(), up = o.transform().up(), fwd = o.transform().forward();
    const ClosestCase cases[] = {
        {"inside returns the point", {1.5f, 0.2f, 0}, {1.5f, 0.2f, 0}},
        {"beyond a face", Vec3(1, 0, 0) + right * 5.0f, Vec3(1, 0, 0) + right * 2.0f},
        {"beyond an edge", Vec3(1, 0, 0) + right * 3.0f + up * 3.0f, Vec3(1, 0, 0) + right * 2.0f + up * 1.0f},
        {"beyond a corner", Vec3(1, 0, 0) + right * 5.0f + up * 4.0f - fwd * 3.0f,
         Vec3(1, 0, 0) + right * 2.0f + up * 1.0f - fwd * 1.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Vec3 got = c->closestPoint(k.query);
        EXPECT_NEAR(glm::length(got - k.expected), 0, 1e-4f);
    }
}

// A box keeps its world shape between questions; each way it can change is asked about right after,
// with the answer from before still held.
TEST_F(QueryTest, ClosestPointOnABoxFollowsEveryChange) {
    struct Change {
        const char* what;
        std::function<void(Object& parent, Object& box)> apply;
        Vec3 expected;  // closest to (10, 0.2, 0.3) after the change
    };
    const Change changes[] = {
        {"moved by code", [](Object&, Object& b) { b.transform().localPosition = {5, 0, 0}; }, {5.5f, 0.2f, 0.3f}},
        {"moved by its parent", [](Object& p, Object&) { p.transform().localPosition = {0, 5, 0}; }, {0.5f, 4.5f, 0.3f}},
        {"turned by its parent",
         [](Object& p, Object& b) {
             // The parent's quarter turn about z carries (3, 0, 0) to (0, 3, 0). The box then
             // spans y 2.5 to 3.5, so the query's y of 0.2 is raised to 2.5.
             b.transform().localPosition = {3, 0, 0};
             p.transform().localRotation = quatFromEuler({0, 0, 90});
         },
         {0.5f, 2.5f, 0.3f}},
        {"scaled", [](Object&, Object& b) { b.transform().localScale = {8, 1, 1}; }, {4, 0.2f, 0.3f}},
        {"scaled by its parent", [](Object& p, Object&) { p.transform().localScale = {8, 1, 1}; }, {4, 0.2f, 0.3f}},
        {"resized", [](Object&, Object& b) { b.getComponent<BoxCollider>()->size = {2, 1, 1}; }, {1, 0.2f, 0.3f}},
        {"centre moved", [](Object&, Object& b) { b.getComponent<BoxCollider>()->center = {0, 0, -4}; },
         {0.5f, 0.2f, -3.5f}},
        {"given a parent elsewhere",
         [](Object& p, Object& b) {
             p.transform().localPosition = {0, 0, 7};
             // False keeps the local pose, so the box jumps to z 7 with its parent and its near
             // face is at 6.5.
             b.setParent(&p, false);
         },
         {0.5f, 0.2f, 6.5f}},
    };
    const Vec3 query{10, 0.2f, 0.3f};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each change, so that none builds on the one before.
        engine->resetScene("physics-test");
        Object& parent = engine->createObject("parent");
        // The label is compared as text; that one case starts without a parent so that it can be
        // given one.
        Object& b = box("box", {0, 0, 0}, {1, 1, 1}, c.what == std::string("given a parent elsewhere") ? nullptr : &parent);
        const auto* collider = b.getComponent<BoxCollider>();
        // This first question must stay: it is what gives the box an old answer to get wrong. Only
        // x lies outside the unit box, so 10 becomes 0.5.
        ASSERT_NEAR(glm::length(collider->closestPoint(query) - Vec3(0.5f, 0.2f, 0.3f)), 0, 1e-5f);
        c.apply(parent, b);
        EXPECT_NEAR(glm::length(collider->closestPoint(query) - c.expected), 0, 1e-5f);
        const Aabb bounds = collider->bounds();
        EXPECT_TRUE(bounds.contains(c.expected)) << "bounds follow too";
    }
}

TEST_F(QueryTest, ClosestPointOnSphereCapsuleAndMeshes) {
    Object& s = engine->createObject("sphere");
    s.transform().localPosition = {0, 0, 0};
    s.transform().localScale = {1, 3, 1};  // largest axis scales the ball
    auto& sc = s.addComponent<SphereCollider>();
    sc.center = {0, 1, 0};  // world (0, 3, 0) after scale
    // The default radius is used; the scale of 3 makes it 1.5.
    EXPECT_NEAR(glm::length(sc.closestPoint({10, 3, 0}) - Vec3(1.5f, 3, 0)), 0, 1e-5f);
    EXPECT_EQ(sc.closestPoint({0.5f, 3, 0}), Vec3(0.5f, 3, 0));

    Object& cap = engine->createObject("capsule");
    cap.transform().localPosition = {10, 0, 0};
    auto& cc = cap.addComponent<CapsuleCollider>();
    cc.direction = 0;  // along x: caps centred at 9.5 and 10.5
    EXPECT_NEAR(glm::length(cc.closestPoint({20, 0, 0}) - Vec3(11, 0, 0)), 0, 1e-5f);
    // x 10.2 lies between the cap centres, so the nearest point is straight down on the side.
    EXPECT_NEAR(glm::length(cc.closestPoint({10.2f, 5, 0}) - Vec3(10.2f, 0.5f, 0)), 0, 1e-5f);

    // A unit cube as a mesh; convex has an inside, a surface has not.
    std::vector<Vec3> v;
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    std::vector<uint32_t> idx = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    Object& m = engine->createObject("mesh");
    m.transform().localPosition = {0, 0, 20};
    auto& mc = m.addComponent<MeshCollider>();
    mc.setMesh(v, idx);
    // The point is inside the cube, 0.4 from the face at z 19.5 and further from the others, so
    // the surface answers with that face.
    EXPECT_NEAR(glm::length(mc.closestPoint({0, 0, 20 - 0.1f}) - Vec3(0, 0, 19.5f)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(mc.closestPoint({3, 0.2f, 20}) - Vec3(0.5f, 0.2f, 20)), 0, 1e-5f);
    // Switched after questions were already answered; the same inner point must now come back
    // unchanged.
    mc.convex = true;
    EXPECT_EQ(mc.closestPoint({0, 0, 19.9f}), Vec3(0, 0, 19.9f));
    EXPECT_NEAR(glm::length(mc.closestPoint({3, 0.2f, 20}) - Vec3(0.5f, 0.2f, 20)), 0, 1e-3f);
}

TEST_F(QueryTest, MeshColliderWithBadIndicesStillLoadsItsGoodTriangles) {
    Object& m = engine->createObject("ground");
    auto& mc = m.addComponent<MeshCollider>();
    // The first two triangles make the square. The third names vertex 9 of only four, and the last
    // 7 belongs to no whole triangle.
    mc.setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2, 0, 9, 1, 7});
    // Capture begins after the mesh is set, so the message must come later, by the end of the
    // steps.
    log::startCapture();
    Object& b = ball("ball", {0, 2, 0});
    steps(100);
    auto lines = log::stopCapture();
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("left out"), std::string::npos);
}

TEST_F(QueryTest, RaycastFindsTheNearestHitOnTheMask) {
    box("near", {5, 0, 0}, {1, 1, 1}).layer = 2;
    box("far", {10, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->object().name, "near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    // The direction need not have length 1, and the mask lets the ray pass the nearer box on layer
    // 2.
    ASSERT_TRUE(world->raycast({0, 0, 0}, {2, 0, 0}, hit, 100, layerBit(0)));
    EXPECT_EQ(hit.collider->object().name, "far");
    // The limit of 3 ends the ray before the face at 4.5.
    EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, hit, 3));
    // A ray without direction hits nothing.
    EXPECT_FALSE(world->raycast({0, 0, 0}, {0, 0, 0}, hit));
}

TEST_F(QueryTest, ScalingTheObjectScalesItsColliderAtRuntime) {
    box("floor", {0, 0, 0}, {10, 1, 10});
    Object& b = ball("ball", {0, 1, 0});
    steps(30);
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.02f);
    // The ball's centre is at 1, so its bottom is now 1 below the floor's top at 0.5. It must be
    // pushed up until it rests at 0.5 + 1.5 = 2.
    b.transform().localScale = Vec3(3);  // radius 1.5, like a grown sphere
    steps(60);
    EXPECT_NEAR(b.transform().position().y, 2.0f, 0.03f);
    // A radius of 0 asks about a single point, here just under the grown ball's top at 3.5.
    EXPECT_EQ(world->overlapSphere({0, 3.4f, 0}, 0.0f).size(), 1u);
    // A box scaled the same way.
    Object& wall = box("wall", {20, 0, 0}, {1, 1, 1});
    wall.transform().localScale = {1, 4, 1};
    steps(1);
    // Scaled by 4, the wall reaches up to y 2: 1.9 is inside and 2.1 is above it.
    EXPECT_EQ(world->overlapSphere({20, 1.9f, 0}, 0.0f).size(), 1u);
    EXPECT_TRUE(world->overlapSphere({20, 2.1f, 0}, 0.0f).empty());
    RaycastHit hit;
    ASSERT_TRUE(world->raycast({20, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}

TEST_F(QueryTest, RemovedCollidersLeaveTheQueries) {
    Object& o = box("box", {0, 0, 0}, {1, 1, 1});
    steps(1);
    EXPECT_EQ(world->overlapSphere({0, 0, 0}, 0.1f).size(), 1u);
    // Only the collider is destroyed, not its object, and no step follows: the query and the count
    // must both lose it without one.
    engine->destroy(*o.getComponent<BoxCollider>());
    EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 0.1f).empty());
    EXPECT_EQ(world->stats().colliders, 0u);
}

}  // namespace
