// The stamp: its cycle as a function of time, and with real physics a ball rolling at it that is
// stopped while it is down and passes under it while it is up.
#include <gtest/gtest.h>

#include "PieceWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/levels/Piston.h"

namespace {

using namespace tovrel;

TEST(PistonCycle, SlamsFasterAsItFallsHoldsLiftsEasedAndWaitsAtTheTop) {
    Piston p;
    p.stroke = 4;
    p.period = 4;
    p.slam = 0.5f;
    p.hold = 1;
    p.lift = 1;
    struct Case {
        float seconds, phase, depth;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0.25f, 0, 1}, Case{0.5f, 0, 4}, Case{1.2f, 0, 4}, Case{2.0f, 0, 2},
                          Case{2.5f, 0, 0}, Case{3.9f, 0, 0}, Case{4.25f, 0, 1}, Case{0, 0.25f, 4}, Case{-2, 0, 2}}) {
        p.phase = c.phase;
        EXPECT_NEAR(p.depthAt(c.seconds), c.depth, 1e-4) << c.seconds << " s at phase " << c.phase;
    }
    p.phase = 0;
    // Busier than its period: every part shortened alike, and it is back at the top as the next slam starts.
    p.period = 1.25f;
    EXPECT_NEAR(p.depthAt(0.125f), 1, 1e-4);
    EXPECT_NEAR(p.depthAt(0.3f), 4, 1e-4);
    EXPECT_NEAR(p.depthAt(1.0f), 2, 1e-4);
    EXPECT_NEAR(p.depthAt(1.2499f), 0, 1e-3);
    p.period = 0;
    EXPECT_EQ(p.depthAt(1), 0) << "no period, no motion";
}

class PistonPhysics : public PieceWorld {
protected:
    PistonPhysics() : PieceWorld("Piston") {}
    // A floor with its top at y = 0, a 2 m stamp over x = 0 whose face is 2 m up at the top of
    // its stroke and on the floor at the bottom, and a ball of radius 0.5 rolling at it from x = -5.
    Object& build(float phase) {
        floor();
        Object& stamp = engine->createObject("Stamp");
        stamp.transform().setPosition(Vec3(0, 3, 0));
        stamp.transform().localScale = Vec3(2, 2, 4);
        stamp.addComponent<BoxCollider>();
        kinematic(stamp);
        auto& piston = stamp.addComponent<Piston>();
        piston.stroke = 2;
        piston.period = 10;
        piston.slam = 0.1f;
        piston.hold = 5;
        piston.lift = 0.5f;
        piston.phase = phase;
        Object& ball = engine->createObject("Ball");
        ball.transform().setPosition(Vec3(-5, 0.5f, 0));
        ball.addComponent<SphereCollider>().radius = 0.5f;
        ball.addComponent<Rigidbody>().setVelocity(Vec3(4, 0, 0));
        this->stamp = &stamp;
        return ball;
    }
    Object* stamp = nullptr;
};

TEST_F(PistonPhysics, AStampThatIsDownStopsTheBall) {
    Object& ball = build(0.05f);  // half a second in: held down for the next 4.6 s
    frames(180);
    EXPECT_NEAR(stamp->transform().position().y, 1, 1e-3);
    EXPECT_LT(ball.transform().position().x, -1.4f) << "the ball is held on the stamp's near side";
}

TEST_F(PistonPhysics, AStampThatIsUpLetsTheBallRollUnder) {
    Object& ball = build(0.7f);  // seven seconds in: waiting at the top until ten
    frames(180);
    EXPECT_NEAR(stamp->transform().position().y, 3, 1e-3);
    EXPECT_GT(ball.transform().position().x, 1.5f) << "the ball rolled on under the stamp";
}

TEST_F(PistonPhysics, TheStampComesDownOnItsCycleInThePhysicsWorld) {
    Object& ball = build(0.7f);
    ball.transform().setPosition(Vec3(-15, 0.5f, 0));  // out of the way
    frames(150);                                        // 2.5 s: 9.5 s into its cycle, still up
    EXPECT_NEAR(stamp->transform().position().y, 3, 1e-3);
    frames(48);  // 10.3 s: slammed and holding
    EXPECT_NEAR(stamp->transform().position().y, 1, 1e-3);
}

}  // namespace
