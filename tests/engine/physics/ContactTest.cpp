/*
 * Drops balls onto floors and zones and checks which contact and trigger callbacks arrive, in what
 * order and with what content. Each Listener copies what it is told into one global list; a test
 * runs the steps first and then picks out the records by receiver. The fixture empties that list
 * before each test, so counts start from zero. A further component destroys the object it touched,
 * to show that delivery goes on after that.
 */
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace tovrel;
using tovrel::testing::PhysicsFixture;

namespace {

// Holds copied names and points rather than pointers, so a record can still be read after the
// objects it tells of are destroyed. Trigger records leave the points, velocity and impulse at
// their defaults.
struct Seen {
    std::string receiver, otherTag, otherName, thisCollider;
    std::vector<ContactPoint> points;
    Vec3 relativeVelocity{0};
    Vec3 impulse{0};
    bool trigger = false;
};
// Shared by all listeners and appended to as callbacks arrive, so its order is the order of
// delivery.
std::vector<Seen> gSeen;

class Listener : public Component {
    TOVREL_COMPONENT(Listener)
public:
    void onContact(const Contact& c) override {
        Seen s;
        s.receiver = object().name;
        s.otherTag = c.other ? c.other->tag : "";
        s.otherName = c.other ? c.other->name : "";
        s.thisCollider = c.thisCollider ? c.thisCollider->object().name : "";
        s.points = c.points;
        s.relativeVelocity = c.relativeVelocity;
        s.impulse = c.impulse;
        gSeen.push_back(s);
    }
    void onTriggerEnter(const Collider& other) override {
        Seen s;
        s.receiver = object().name;
        s.otherTag = other.object().tag;
        s.otherName = other.object().name;
        s.trigger = true;
        gSeen.push_back(s);
    }
};

class ContactTest : public PhysicsFixture {
protected:
    // The list outlives a test, while the test framework builds a new fixture for each one.
    // Clearing here keeps records from leaking into the next test.
    ContactTest() { gSeen.clear(); }
    std::vector<Seen> seenBy(const std::string& name) const {
        std::vector<Seen> out;
        for (auto& s : gSeen)
            if (s.receiver == name) out.push_back(s);
        return out;
    }
};

TEST_F(ContactTest, NewContactIsDeliveredOnceToBothSidesWithTagPointsAndNormals) {
    Object& floor = box("floor", {0, 0, 0}, {10, 1, 10});
    floor.tag = "RedTag";
    floor.addComponent<Listener>();
    Object& b = ball("ball", {0, 2, 0});
    b.addComponent<Listener>();
    // The fall of 1 m takes about 0.45 s, or 23 steps. The other steps are spent at rest, so a
    // count of one also shows that a lasting contact is not delivered again.
    steps(150);  // falls, lands, rests
    auto byBall = seenBy("ball");
    auto byFloor = seenBy("floor");
    ASSERT_EQ(byBall.size(), 1u);
    ASSERT_EQ(byFloor.size(), 1u);
    EXPECT_EQ(byBall[0].otherTag, "RedTag");
    EXPECT_EQ(byBall[0].otherName, "floor");
    EXPECT_EQ(byBall[0].thisCollider, "ball");
    EXPECT_EQ(byFloor[0].otherName, "ball");
    ASSERT_FALSE(byBall[0].points.empty());
    const ContactPoint& p = byBall[0].points[0];
    EXPECT_NEAR(p.normal.y, 1, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(p.point.y, 0.5f, 0.05f);
    EXPECT_LE(p.separation, 0.01f);
    EXPECT_NEAR(byFloor[0].points[0].normal.y, -1, 1e-3f);
    // Falling 1 m: about 4.4 m/s; the floor moves up relative to the ball.
    EXPECT_NEAR(byBall[0].relativeVelocity.y, 4.43f, 0.3f);
    // The impulse is seen from the receiver: up for the ball that is stopped, down for the floor.
    EXPECT_GT(byBall[0].impulse.y, 0);
    EXPECT_LT(byFloor[0].impulse.y, 0);
}

TEST_F(ContactTest, ContactAfterSeparatingCountsAgain) {
    box("floor", {0, 0, 0}, {10, 1, 10});
    // Centre 1.0 less radius 0.5 is the floor's top at 0.5, so the ball starts out touching.
    Object& b = ball("ball", {0, 1.0f, 0});
    b.addComponent<Listener>();
    steps(10);
    ASSERT_EQ(seenBy("ball").size(), 1u);
    // Thrown up at 6 m/s the ball is back after 2 * 6 / 9.81 = 1.2 s, about 61 steps, which fits
    // into the 100 below.
    b.getComponent<Rigidbody>()->setVelocity({0, 6, 0});
    steps(100);
    EXPECT_EQ(seenBy("ball").size(), 2u);
}

TEST_F(ContactTest, TriggerEntryIsDeliveredOnceToBothAndDoesNotBlock) {
    Object& zone = box("zone", {0, 0, 0}, {4, 1, 4});
    zone.tag = "RedTag";
    zone.getComponent<BoxCollider>()->isTrigger = true;
    zone.addComponent<Listener>();
    Object& b = ball("ball", {0, 2, 0});
    b.addComponent<Listener>();
    steps(60);
    EXPECT_LT(b.transform().position().y, -2);  // fell through
    auto byBall = seenBy("ball");
    ASSERT_EQ(byBall.size(), 1u);
    EXPECT_TRUE(byBall[0].trigger);
    EXPECT_EQ(byBall[0].otherTag, "RedTag");
    auto byZone = seenBy("zone");
    ASSERT_EQ(byZone.size(), 1u);
    EXPECT_EQ(byZone[0].otherName, "ball");
}

TEST_F(ContactTest, TriggerOnAMovingBodyEntersAStaticCollider) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Object& b = ball("ball", {0, 3, 0});
    // The sensor has no Rigidbody of its own and moves with the ball's. Its radius of 1 reaches
    // the floor's top at y = 0 when the ball's centre is at 1, while the ball's own surface is
    // still 0.5 above the floor. The trigger record therefore comes first.
    Object& sensor = engine->createObject("sensor", &b);
    auto& sc = sensor.addComponent<SphereCollider>();
    sc.radius = 1.0f;
    sc.isTrigger = true;
    b.addComponent<Listener>();
    steps(100);
    auto byBall = seenBy("ball");
    ASSERT_EQ(byBall.size(), 2u);  // the trigger's entry, then the ball's own contact
    EXPECT_TRUE(byBall[0].trigger);
    EXPECT_EQ(byBall[0].otherName, "floor");
    EXPECT_FALSE(byBall[1].trigger);
}

TEST_F(ContactTest, ColliderOnAChildAlsoReportsToTheBodysObject) {
    box("floor", {0, 0, 0}, {10, 1, 10});
    Object& body = engine->createObject("body");
    body.transform().localPosition = {0, 3, 0};
    body.addComponent<Rigidbody>();
    body.addComponent<Listener>();
    Object& part = engine->createObject("part", &body);
    // The child hangs half a metre below the body and carries the only collider, so it lands with
    // its centre at 0.5 + 0.5 = 1.
    part.transform().localPosition = {0, -0.5f, 0};
    part.addComponent<SphereCollider>().radius = 0.5f;
    part.addComponent<Listener>();
    steps(120);
    auto byPart = seenBy("part");
    auto byBody = seenBy("body");
    ASSERT_EQ(byPart.size(), 1u);
    ASSERT_EQ(byBody.size(), 1u);
    EXPECT_EQ(byBody[0].thisCollider, "part");
    EXPECT_EQ(byBody[0].otherName, "floor");
    EXPECT_NEAR(part.transform().position().y, 1.0f, 0.03f);  // rests on the child's ball
}

TEST_F(ContactTest, DeliveryOrderFollowsCreationNotMemory) {
    // Three balls land in the same step on three floors; the pair holding the earliest-made
    // collider comes first.
    for (int i : {1, 2, 0}) box("floor" + std::to_string(i), {i * 5.0f, 0, 0}, {2, 1, 2});
    for (int i : {2, 0, 1}) ball("ball" + std::to_string(i), {i * 5.0f, 2, 0}).addComponent<Listener>();
    steps(60);
    std::vector<std::string> order;
    for (auto& s : gSeen) order.push_back(s.receiver);
    // Floors were made in the order 1, 2, 0 and balls in the order 2, 0, 1. Every floor is older
    // than every ball, so the floors decide the order.
    EXPECT_EQ(order, (std::vector<std::string>{"ball1", "ball2", "ball0"}));
}

TEST_F(ContactTest, LayerMatrixKeepsLayersApart) {
    Object& floor = box("floor", {0, 0, 0}, {10, 1, 10});
    floor.layer = 3;
    Object& b = ball("ball", {0, 2, 0});
    b.layer = 5;
    b.addComponent<Listener>();
    world->setLayerCollision(3, 5, false);
    // Asked with the layers swapped, since the setting must hold for the pair in either order.
    EXPECT_FALSE(world->layersCollide(5, 3));
    steps(60);
    EXPECT_LT(b.transform().position().y, -2);
    EXPECT_TRUE(seenBy("ball").empty());
    // Switched back on, the next ball lands.
    world->setLayerCollision(5, 3, true);
    Object& c = ball("ball2", {0, 2, 0});
    c.layer = 5;
    steps(100);
    EXPECT_NEAR(c.transform().position().y, 1, 0.03f);
}

TEST_F(ContactTest, InactiveColliderNeitherCollidesNorReports) {
    Object& floor = box("floor", {0, 0, 0}, {10, 1, 10});
    floor.setActive(false);
    Object& b = ball("ball", {0, 2, 0});
    b.addComponent<Listener>();
    steps(60);
    EXPECT_LT(b.transform().position().y, -1);
    EXPECT_TRUE(seenBy("ball").empty());
}

// A handler that destroys what it touched must not upset the rest of the delivery.
class Eater : public Component {
    TOVREL_COMPONENT(Eater)
public:
    void onContact(const Contact& c) override {
        if (c.other) engine().destroy(*c.other);
    }
};

TEST_F(ContactTest, DestroyingTheOtherObjectInsideTheHandlerIsSafe) {
    box("floor", {0, 0, 0}, {10, 1, 10}).addComponent<Listener>();
    Object& b = ball("ball", {0, 2, 0});
    // The ball's Listener and the floor's are further receivers of the same contact, besides the
    // handler that destroys the floor.
    b.addComponent<Eater>();
    b.addComponent<Listener>();
    steps(60);
    EXPECT_EQ(engine->findRoot("floor"), nullptr);
    EXPECT_LT(b.transform().position().y, 0);  // the floor went away
}

}  // namespace
