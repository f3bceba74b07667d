// The rotating arm: its angle as a function of time, and with real physics an arm sweeping down
// over the floor that strikes a ball too tall for the room under it and passes over a small one.
#include <gtest/gtest.h>

#include "PieceWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/levels/RotatingArm.h"

namespace {

using namespace tovrel;

TEST(RotatingArmTurn, TurnsSteadilyFromItsStartAngleAndStaysWithinOneTurn) {
    RotatingArm a;
    struct Case {
        float speed, start, seconds, degrees;
    };
    for (const Case& c :
         {Case{90, 0, 0, 0}, Case{90, 0, 1, 90}, Case{90, 0, 5, 90}, Case{45, 30, 2, 120}, Case{-90, 0, 1, 270},
          Case{-30, 10, 1, 340}, Case{0, 30, 100, 30}, Case{90, -450, 0, 270}, Case{120, 0, 3, 0}}) {
        a.speed = c.speed;
        a.startAngle = c.start;
        EXPECT_NEAR(a.angleAt(c.seconds), c.degrees, 1e-3)
            << c.speed << " deg/s from " << c.start << " after " << c.seconds << " s";
        EXPECT_GE(a.angleAt(c.seconds), 0.0f);
        EXPECT_LT(a.angleAt(c.seconds), 360.0f);
    }
}

class RotatingArmPhysics : public PieceWorld {
protected:
    RotatingArmPhysics() : PieceWorld("RotatingArm") {}
    // A floor with its top at y = 0; a hub 3 m above x = 0 with a blade 2.4 m long hanging off it,
    // so its tip passes 0.6 m over the floor at the bottom of its sweep. It starts pointing along +x
    // and turns clockwise, down over the ball at rest under the hub, at 90 degrees a second.
    Object& build(float ballRadius) {
        floor();
        Object& hub = engine->createObject("Hub");
        hub.transform().setPosition(Vec3(0, 3, 0));
        kinematic(hub);
        auto& arm = hub.addComponent<RotatingArm>();
        arm.speed = -90;
        arm.startAngle = 90;
        Object& blade = engine->createObject("Blade");
        blade.setParent(&hub, false);
        blade.transform().localPosition = Vec3(0, -1.2f, 0);
        blade.transform().localScale = Vec3(0.4f, 2.4f, 4);
        blade.addComponent<BoxCollider>();
        Object& ball = engine->createObject("Ball");
        ball.transform().setPosition(Vec3(0, ballRadius, 0));
        ball.addComponent<SphereCollider>().radius = ballRadius;
        body = &ball.addComponent<Rigidbody>();
        this->hub = &hub;
        this->blade = &blade;
        return ball;
    }
    Object* hub = nullptr;
    Object* blade = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(RotatingArmPhysics, TheArmTurnsAboutItsHubWhichStaysPut) {
    Object& ball = build(0.25f);
    ball.transform().setPosition(Vec3(-15, 0.25f, 0));  // out of the way
    frames(1);
    EXPECT_NEAR(blade->transform().position().x, 1.2f, 0.05f) << "pointing along +x at the start";
    EXPECT_NEAR(blade->transform().position().y, 3.0f, 0.05f);
    frames(59);  // one second: a quarter turn clockwise, hanging straight down
    EXPECT_NEAR(blade->transform().position().x, 0.0f, 1e-3);
    EXPECT_NEAR(blade->transform().position().y, 1.8f, 1e-3);
    frames(60);  // two seconds: pointing along -x
    EXPECT_NEAR(blade->transform().position().x, -1.2f, 1e-3);
    EXPECT_NEAR(blade->transform().position().y, 3.0f, 1e-3);
    EXPECT_NEAR(glm::length(hub->transform().position() - Vec3(0, 3, 0)), 0, 1e-5);
}

TEST_F(RotatingArmPhysics, ABallTallerThanTheRoomUnderTheArmIsStruckAlongTheSweep) {
    Object& ball = build(0.5f);  // its top at 1 m, above the blade's lowest 0.6 m
    frames(120);
    EXPECT_LT(ball.transform().position().x, -0.3f) << "knocked the way the blade sweeps at the bottom";
    EXPECT_LT(body->velocity().x, -0.2f);
}

TEST_F(RotatingArmPhysics, ASmallBallUnderTheArmIsPassedOver) {
    Object& ball = build(0.25f);  // its top at 0.5 m, under the blade's lowest 0.6 m
    frames(120);
    EXPECT_NEAR(ball.transform().position().x, 0.0f, 0.02f);
    EXPECT_NEAR(body->velocity().x, 0.0f, 0.02f);
}

}  // namespace
