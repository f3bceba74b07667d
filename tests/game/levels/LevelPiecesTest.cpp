// The moving pieces of single levels and the reusable animators, each driven frame by frame in a
// small scene built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/backends/Backends.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiImage.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/levels/BouncePad.h"
#include "game/levels/Conveyor.h"
#include "game/levels/FourGears.h"
#include "game/levels/Level17.h"
#include "game/levels/MovingPlatform.h"
#include "game/levels/OncomingBars.h"
#include "game/levels/Orbiter.h"
#include "game/levels/Pendulum.h"
#include "game/levels/Pulse.h"
#include "game/levels/Ramp.h"
#include "game/levels/RisingRamps.h"
#include "game/levels/SwingingClaw.h"
#include "game/levels/TiltingFloor.h"
#include "game/levels/Velocimeter.h"
#include "game/levels/Wiggle.h"
#include "game/levels/Wind.h"
#include "game/levels/ZGInitialPush.h"
#include "game/levels/ZGLevel29.h"
#include "game/levels/ZGLevel4.h"
#include "game/levels/ZGSlidingRamps.h"
#include "game/levels/ZGTravellingWalls.h"

namespace {

using namespace tovrel;

// Frame lengths that add up exactly in binary, so "t exactly 0.5" is exact.
constexpr float kQuarter = 0.25f;
// Unlike a quarter, this length is rounded in binary, so times summed from it are compared with a
// tolerance.
constexpr float kSixtieth = 1.0f / 60.0f;

// Every test gets its own engine with an empty scene. Tests add objects, attach the component
// under test, set its fields and then run whole engine frames, so set-up and updates happen as in
// the game; the ramp tests at the top call sweep() directly instead.
class Pieces : public ::testing::Test {
protected:
    Pieces() {
        // Switched off before the engine exists, so that its start-up lines stay out of the test
        // output too.
        log::setStderr(false);
        engine = std::make_unique<Engine>();
        engine->resetScene("Pieces");
    }
    ~Pieces() override {
        // The engine is destroyed by hand because a member would otherwise outlive this body, and
        // its closing log lines would come after stderr is back on.
        engine.reset();
        log::setStderr(true);
    }
    // The engine owns the object; the reference is good only while the object stays in the scene.
    // Angles are in degrees.
    Object& add(const std::string& name, Vec3 position = Vec3(0), Vec3 euler = Vec3(0)) {
        Object& o = engine->createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        return o;
    }
    void frames(int n, float seconds = kSixtieth) {
        for (int i = 0; i < n; ++i) engine->frame(seconds);
    }
    // Angle in degrees that `o` has turned about its own forward axis from `start`.
    static float turnedAboutForward(const Object& o, const Quat& start) {
        // With the inverse of the start on the left, the difference is expressed in the object's
        // own axes, so its z part is the turn about the object's forward.
        Quat d = glm::inverse(start) * o.transform().rotation();
        // Twice the half angle lies between -360 and 360, since a rotation and its negated
        // quaternion are the same turn. For 10 degrees the negated form gives 2 * -175 = -350,
        // which the next line folds back to 10.
        float angle = glm::degrees(2 * std::atan2(d.z, d.w));
        return angle > 180 ? angle - 360 : (angle < -180 ? angle + 360 : angle);
    }
    std::unique_ptr<Engine> engine;
};

// ---- ramps ----

TEST_F(Pieces, RampSweepsFirstForItsPeriodThenTwiceThat) {
    Object& o = add("Ramp");
    // The constructor halves the speed it is given: -0.1 becomes -0.05.
    Ramp r(tovrel::Handle<Object>(o), 1, -0.1f);
    EXPECT_FLOAT_EQ(r.speed, -0.05f);
    // 30 units per unit of speed: 1.5 units per second, first down for 1 s, then up for 2 s.
    float lowest = 0, highest = 0;
    // 1000 steps of 0.01 s make 10 s, enough for the first sweep of 1 s and four full ones of 2 s.
    // A flip may land a step late, worth 0.015 units, which the tolerances below allow for.
    for (int i = 0; i < 100 * 10; ++i) {
        r.sweep(0.01f, kUp, 30);
        lowest = std::min(lowest, o.transform().position().y);
        highest = std::max(highest, o.transform().position().y);
    }
    EXPECT_NEAR(lowest, -1.5f, 0.05f);
    EXPECT_NEAR(highest, 1.5f, 0.05f);  // the oscillation is about the scene position
}

TEST_F(Pieces, ARampFrameJumpingPastThePeriodFlipsOnceAndMovesTheWholeFrame) {
    Object& o = add("Ramp");
    Ramp r(tovrel::Handle<Object>(o), 1, -0.1f);
    r.sweep(0.5f, kUp, 30);
    EXPECT_NEAR(o.transform().position().y, -0.75f, 1e-5);
    r.sweep(2.5f, kUp, 30);  // timer 3 > 1: flips once, timer -1, and the whole 2.5 s go upwards
    EXPECT_FLOAT_EQ(r.speed, 0.05f);
    // A flip sets the timer to minus the period instead of carrying the overshoot of 2 s over.
    // Counting from -1 up to 1 is what makes the later sweeps twice as long.
    EXPECT_FLOAT_EQ(r.timer, -1);
    // -0.75 + 3.75 = 3: the frame is not split at the moment of the flip.
    EXPECT_NEAR(o.transform().position().y, -0.75f + 1.5f * 2.5f, 1e-4);
}

// One expected ramp: its period in seconds, and its speed after the constructor has halved it.
struct RampRow {
    float period, speed;
};

TEST_F(Pieces, LevelRampsAreBuiltFromTheirTablesAndMoveAlongTheirAxes) {
    Object& script = add("Script");
    auto& rising = script.addComponent<RisingRamps>();
    auto& sliding = script.addComponent<ZGSlidingRamps>();
    Object* risingRamps[4];
    Object* slidingRamps[5];
    // Starting at y 5 shows that the rising ramps move relative to their place in the scene, and
    // that the sliding ones leave their height alone.
    for (int i = 0; i < 4; ++i) risingRamps[i] = &add("RisingRamp" + std::to_string(i), Vec3(0, 5, 0));
    for (int i = 0; i < 5; ++i) slidingRamps[i] = &add("SlidingRamp" + std::to_string(i), Vec3(0, 5, 0));
    rising.ramp1 = risingRamps[0], rising.ramp2 = risingRamps[1], rising.ramp3 = risingRamps[2], rising.ramp4 = risingRamps[3];
    sliding.ramp1 = slidingRamps[0], sliding.ramp2 = slidingRamps[1], sliding.ramp3 = slidingRamps[2], sliding.ramp4 = slidingRamps[3], sliding.ramp5 = slidingRamps[4];
    // The ramp fields must be set before this frame, since by its end both scripts have to hold
    // their complete lists.
    frames(1);
    const RampRow risingTable[] = {{1, -0.05f}, {0.7f, -0.125f}, {0.8f, -0.2f}, {2, -0.075f}};
    const RampRow slidingTable[] = {{14, -0.05f}, {7, -0.125f}, {6, -0.25f}, {2, -0.35f}, {2.5f, -0.4f}};
    ASSERT_EQ(rising.getRamps().size(), 4u);
    ASSERT_EQ(sliding.getRamps().size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rising.getRamps()[i].period, risingTable[i].period) << i;
        EXPECT_FLOAT_EQ(rising.getRamps()[i].speed, risingTable[i].speed) << i;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(sliding.getRamps()[i].period, slidingTable[i].period) << i;
        EXPECT_FLOAT_EQ(sliding.getRamps()[i].speed, slidingTable[i].speed) << i;
    }
    frames(30);  // half a second more: every ramp still in its first sweep
    // 31 frames are about 0.52 s, below the shortest period of 0.7 s, so no ramp has flipped and
    // its travel is simply speed times time.
    const float elapsed = 31 * kSixtieth;
    for (int i = 0; i < 4; ++i) {
        Vec3 p = risingRamps[i]->transform().position();
        // Rising ramps use 30 units per unit of speed. The third one moves at -0.2 * 30 = -6 units
        // per second and stands near 5 - 3.1 = 1.9.
        EXPECT_NEAR(p.y, 5 + risingTable[i].speed * 30 * elapsed, 1e-3) << "rising ramp " << i + 1;
        EXPECT_FLOAT_EQ(p.x, 0);
    }
    for (int i = 0; i < 5; ++i) {
        Vec3 p = slidingRamps[i]->transform().position();
        // Sliding ramps use a factor of 20 and the x axis. The last one moves at -0.4 * 20 = -8
        // units per second, so it is near -4.13.
        EXPECT_NEAR(p.x, slidingTable[i].speed * 20 * elapsed, 1e-3) << "sliding ramp " << i + 1;
        EXPECT_FLOAT_EQ(p.y, 5);
    }
}

// ---- gears ----

TEST_F(Pieces, GearsTurnAboutTheirOwnForwardAxisAtTheirRates) {
    Object& script = add("Script");
    auto& l17 = script.addComponent<Level17>();
    auto& fourGears = script.addComponent<FourGears>();
    // Tilted gears: the turn is about each gear's own z, not the world's.
    std::vector<Object*> gears;
    for (int i = 0; i < 7; ++i) gears.push_back(&add("Gear" + std::to_string(i), Vec3(i, 0, 0), Vec3(30, 20, 0)));
    // The order here has to match the table of rates below: the first three gears belong to
    // Level17, the other four to FourGears.
    l17.gear1 = gears[0], l17.gear2 = gears[1], l17.gear3 = gears[2];
    fourGears.gear1 = gears[3], fourGears.gear2 = gears[4], fourGears.gear3 = gears[5], fourGears.gear4 = gears[6];
    std::vector<Quat> start;
    for (auto* g : gears) start.push_back(g->transform().rotation());
    std::vector<Vec3> forward;
    for (auto* g : gears) forward.push_back(g->transform().forward());
    frames(60);  // one second
    const float radPerSecond[] = {-0.2f, 0.2f, -0.2f, -0.2f, -0.2f, -0.2f, 0.3f};
    for (size_t i = 0; i < gears.size(); ++i) {
        // 0.2 radians are about 11.46 degrees, so one second stays far from the half turn where
        // the measured angle would wrap.
        EXPECT_NEAR(turnedAboutForward(*gears[i], start[i]), glm::degrees(radPerSecond[i]), 0.01) << "gear " << i;
        // An unchanged forward proves the axis: a turn about the world's z would swing the forward
        // of a tilted gear around.
        EXPECT_NEAR(glm::length(gears[i]->transform().forward() - forward[i]), 0, 1e-4) << "gear " << i;
        EXPECT_NEAR(glm::length(gears[i]->transform().position() - Vec3(i, 0, 0)), 0, 1e-5);
    }
}

// ---- claw ----

TEST_F(Pieces, TheClawWaitsForTheSphereBelow43AndThenSwingsForGood) {
    Object& script = add("Script");
    auto& clawScript = script.addComponent<SwingingClaw>();
    Object& pivot = add("Pivot", Vec3(0, 50, 0));
    Object& claw = add("Claw", Vec3(0, 40, 0));
    Object& sphere = add("Sphere", Vec3(0, 43, 0));
    clawScript.pivot = &pivot, clawScript.claw = &claw, clawScript.sphere = &sphere;
    frames(60);  // exactly at 43: not below, so it waits
    EXPECT_FALSE(clawScript.isStarted());
    EXPECT_NEAR(glm::length(claw.transform().position() - Vec3(0, 40, 0)), 0, 1e-5);

    sphere.transform().setPosition(Vec3(0, 42.9f, 0));
    // The frame that starts the claw already swings it, so this one and the 59 below make exactly
    // one second.
    frames(1);
    EXPECT_TRUE(clawScript.isStarted());
    sphere.transform().setPosition(Vec3(0, 60, 0));  // climbs back: the claw swings on
    frames(59);
    // 10 degrees per second about the pivot's world z line: position and rotation together.
    const float a = glm::radians(10.0f);
    // The claw hangs 10 units below the pivot, so after 10 degrees it is near (1.74, 40.15, 0).
    const Vec3 expected = Vec3(0, 50, 0) + Vec3(10 * std::sin(a), -10 * std::cos(a), 0);
    EXPECT_NEAR(glm::length(claw.transform().position() - expected), 0, 1e-3) << claw.transform().position().x;
    // The sign is dropped here because the position check above already settles the direction of
    // the swing.
    EXPECT_NEAR(std::abs(turnedAboutForward(claw, Quat(1, 0, 0, 0))), 10, 0.01);
}

// ---- travelling obstacles and the push ----

TEST_F(Pieces, TravellingWallsMoveAlongTheirOwnAxisOrTheWorldsX) {
    Object& script = add("Script");
    auto& bars = script.addComponent<OncomingBars>();
    auto& walls = script.addComponent<ZGTravellingWalls>();
    Object& own = add("Own", Vec3(0), Vec3(0, 90, 0));  // own x points along world -z
    // Both objects have the same yaw, so the different paths can come only from the scripts.
    Object& world = add("World", Vec3(0), Vec3(0, 90, 0));
    bars.obstacles = &own;
    walls.obstacles = &world;
    frames(60);
    const Vec3 ownX = own.transform().right();
    // After the turn the object's own x is (0, 0, -1), so moving at -7 per second ends at z = +7
    // with x unchanged.
    EXPECT_NEAR(glm::length(own.transform().position() - (-7.0f * ownX)), 0, 1e-3);
    EXPECT_NEAR(std::abs(own.transform().position().x), 0, 1e-3);
    EXPECT_NEAR(glm::length(world.transform().position() - Vec3(-25, 0, 0)), 0, 1e-3);
}

TEST_F(Pieces, ThePushSetsTheSpheresVelocityAtTheStart) {
    Object& sphere = add("Sphere");
    auto& body = sphere.addComponent<Rigidbody>();
    // A starting velocity with y and z parts shows that the push replaces the whole vector; an
    // added push would leave -3 and 1 in it.
    body.setVelocity(Vec3(0, -3, 1));
    add("Script").addComponent<ZGInitialPush>().sphere = &sphere;
    frames(1);
    EXPECT_EQ(body.velocity(), Vec3(8, 0, 0));
}

// ---- platforms, belts and pads ----

// A ball of radius 0.5 m on a box piece 8 m long whose top is at y = 0.
struct OnAPiece {
    Object* ball;
    Rigidbody* body;
    Object* piece;
};

// With real physics: the ball rolls, falls and rides.
class SurfacePieces : public Pieces {
protected:
    SurfacePieces() {
        engine = std::make_unique<Engine>();
        installHeadlessBackends(*engine, {});
        engine->resetScene("Pieces");
    }
    OnAPiece build(Vec3 ballAt, Vec3 ballVelocity = Vec3(0)) {
        Object& piece = add("Piece", Vec3(0, -0.5f, 0));
        piece.transform().localScale = Vec3(8, 1, 4);
        piece.addComponent<BoxCollider>();
        auto& kinematic = piece.addComponent<Rigidbody>();
        kinematic.isKinematic = true;
        kinematic.useGravity = false;
        Object& ball = add("Ball", ballAt);
        ball.addComponent<SphereCollider>().radius = 0.5f;
        auto& body = ball.addComponent<Rigidbody>();
        body.setVelocity(ballVelocity);
        return {&ball, &body, &piece};
    }
};

TEST_F(SurfacePieces, APlatformEasesOutAndBackOncePerPeriodAndCarriesTheBall) {
    MovingPlatform p;
    p.travel = Vec3(6, 0, 0);
    p.period = 4;
    struct Case {
        float seconds, phase, x;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 3}, Case{2, 0, 6}, Case{3, 0, 3}, Case{4, 0, 0}, Case{0, 0.5f, 6},
                          Case{9, 0.25f, 6}, Case{-1, 0, 3}}) {
        p.phase = c.phase;
        EXPECT_NEAR(p.offsetAt(c.seconds).x, c.x, 1e-4) << c.seconds << " s at phase " << c.phase;
    }
    p.period = 0;
    EXPECT_EQ(p.offsetAt(3), Vec3(0)) << "no period, no motion";

    auto s = build(Vec3(0, 0.55f, 0));
    auto& platform = s.piece->addComponent<MovingPlatform>();
    platform.travel = Vec3(0, 2, 0);
    platform.period = 6;
    frames(180);  // half a period: the platform is at the top and the ball rode up with it
    EXPECT_NEAR(s.piece->transform().position().y, 1.5f, 0.02f);
    EXPECT_NEAR(s.ball->transform().position().y, 2.5f, 0.15f);
    EXPECT_NEAR(s.ball->transform().position().x, 0.0f, 0.1f);
}

TEST_F(SurfacePieces, ABeltDrawsTheBallToItsSpeedOnlyWhileTheBallIsOnIt) {
    auto s = build(Vec3(3.5f, 0.5f, 0));
    auto& belt = s.piece->addComponent<Conveyor>();
    belt.sphere = s.ball;
    belt.speed = -3;  // backwards
    belt.grip = 4;
    frames(30);
    EXPECT_LT(s.body->velocity().x, -1.0f) << "the belt takes the ball along at once";
    frames(45);
    EXPECT_GT(s.ball->transform().position().x, -4.0f) << "still on the belt";
    EXPECT_NEAR(s.body->velocity().x, -3.0f, 0.3f);
    // A ball in the air beside the belt is left alone.
    Object& away = add("Away", Vec3(20, 5, 0));
    away.addComponent<SphereCollider>().radius = 0.5f;
    auto& awayBody = away.addComponent<Rigidbody>();
    awayBody.useGravity = false;
    awayBody.setVelocity(Vec3(1, 0, 0));
    belt.sphere = &away;
    frames(30);
    EXPECT_NEAR(awayBody.velocity().x, 1.0f, 1e-4);
}

TEST_F(SurfacePieces, APadThrowsTheBallUpOnceEachTimeItLands) {
    auto s = build(Vec3(-2, 2, 0), Vec3(1, 0, 0));
    auto& pad = s.piece->addComponent<BouncePad>();
    pad.sphere = s.ball;
    pad.launchSpeed = 8;
    float highest = 0;
    int launchesAtTop = -1;
    for (int f = 0; f < 120; ++f) {
        frames(1);
        if (s.ball->transform().position().y > highest) {
            highest = s.ball->transform().position().y;
            launchesAtTop = pad.launches();
        }
    }
    // Dropped from 2 m, thrown at 8 m/s: it climbs to about 0.5 + 64 / (2 g), far above its drop.
    EXPECT_GT(highest, 3.0f);
    EXPECT_EQ(launchesAtTop, 1);
    EXPECT_GE(pad.launches(), 1);
    EXPECT_GT(s.body->velocity().x, 0.5f) << "its speed along the level is kept";
}

TEST_F(SurfacePieces, AFloorRocksEitherWayOncePerPeriodAndTheBallRollsDownIt) {
    TiltingFloor f;
    f.tilt = 10;
    f.period = 4;
    struct Case {
        float seconds, phase, degrees;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 10}, Case{2, 0, 0}, Case{3, 0, -10}, Case{0, 0.25f, 10}, Case{5, 0, 10}}) {
        f.phase = c.phase;
        EXPECT_NEAR(f.angleAt(c.seconds), c.degrees, 1e-3) << c.seconds << " s at phase " << c.phase;
    }
    f.period = 0;
    EXPECT_EQ(f.angleAt(1), 0) << "no period, no rocking";

    // Tipped with its right end up for the first two seconds: the ball set on its middle rolls left,
    // and the board turns about its own centre, which stays put.
    auto s = build(Vec3(0, 0.5f, 0));
    auto& floor = s.piece->addComponent<TiltingFloor>();
    floor.tilt = 12;
    floor.period = 8;
    frames(120);
    EXPECT_NEAR(turnedAboutForward(*s.piece, Quat(1, 0, 0, 0)), 12, 0.2f);
    EXPECT_NEAR(glm::length(s.piece->transform().position() - Vec3(0, -0.5f, 0)), 0, 1e-4);
    EXPECT_LT(s.ball->transform().position().x, -0.5f);
    EXPECT_LT(s.body->velocity().x, -0.3f);
    EXPECT_GT(s.ball->transform().position().y, -0.5f) << "still on the board";
}

TEST_F(SurfacePieces, AGustLiftsASmallBallAndLetsALargeOneFall) {
    // A column of wind 4 m wide and 20 m high whose push on a ball of radius 1 m is 9 m/s2: twice
    // gravity and more on a ball of radius 0.5 m, less than gravity on one of 1.5 m.
    auto s = build(Vec3(0, 3, 0));
    s.body->useGravity = true;
    Object& column = add("Gust", Vec3(0, 10, 0));
    column.transform().localScale = Vec3(4, 20, 4);
    auto& wind = column.addComponent<Wind>();
    wind.sphere = s.ball;
    wind.strength = 9;
    frames(60);
    EXPECT_TRUE(wind.sphereInside());
    EXPECT_GT(s.ball->transform().position().y, 5.0f) << "the small ball rises";
    EXPECT_GT(s.body->velocity().y, 4.0f);

    s.ball->transform().localScale = Vec3(3);  // radius 1.5 m: pushed at 6 m/s2, it sinks slowly
    s.body->setVelocity(Vec3(0));
    frames(30);
    EXPECT_TRUE(wind.sphereInside());
    EXPECT_NEAR(s.body->velocity().y, -(9.81f - 6) * 0.5f, 0.3f) << "the large ball sinks through the gust";

    // Out of the column the ball is left to gravity alone.
    s.ball->transform().localScale = Vec3(1);
    s.body->setPosition(Vec3(10, 30, 0));
    s.body->setVelocity(Vec3(0));
    frames(30);
    EXPECT_FALSE(wind.sphereInside());
    EXPECT_NEAR(s.body->velocity().y, -9.81f * 0.5f, 0.3f);
}

TEST_F(SurfacePieces, APendulumSwingsItsWeightOnTheArcAndKnocksABallInItsWay) {
    // A pivot 6 m up with a weight of radius 1 m hanging 5 m below it, starting at its left end and
    // swinging through the bottom after a second; a floating ball waits at the bottom, another
    // far above the pivot, out of its reach.
    Object& pivot = add("Pivot", Vec3(0, 6, 0));
    auto& hinge = pivot.addComponent<Rigidbody>();
    hinge.isKinematic = true;
    hinge.useGravity = false;
    Object& weight = engine->createObject("Weight");
    weight.setParent(&pivot, false);
    weight.transform().localPosition = Vec3(0, -5, 0);
    weight.addComponent<SphereCollider>().radius = 1;
    auto& pendulum = pivot.addComponent<Pendulum>();
    pendulum.swing = 50;
    pendulum.period = 4;
    pendulum.phase = 0.75f;
    auto floating = [&](const std::string& name, Vec3 at) -> Rigidbody& {
        Object& ball = add(name, at);
        ball.addComponent<SphereCollider>().radius = 0.5f;
        auto& body = ball.addComponent<Rigidbody>();
        body.useGravity = false;
        return body;
    };
    Rigidbody& inTheWay = floating("InTheWay", Vec3(0, 1, 0));
    Rigidbody& outOfReach = floating("OutOfReach", Vec3(0, 12.5f, 0));

    frames(30);  // half a second: still on the way down from the left
    const float a = glm::radians(pendulum.angleAt(0.5f));
    EXPECT_NEAR(glm::degrees(a), -50 * std::cos(3.14159265f / 4), 1e-3) << "it starts at its left end";
    EXPECT_NEAR(glm::length(weight.transform().position() - Vec3(5 * std::sin(a), 6 - 5 * std::cos(a), 0)), 0, 0.02f);
    EXPECT_NEAR(glm::length(pivot.transform().position() - Vec3(0, 6, 0)), 0, 1e-4) << "it turns about the pivot";
    EXPECT_NEAR(glm::length(inTheWay.velocity()), 0, 1e-4) << "not reached yet";

    frames(60);  // through the bottom: the weight has struck the ball and sent it off to the right
    EXPECT_GT(inTheWay.velocity().x, 1.0f);
    EXPECT_GT(inTheWay.position().x, 0.5f);
    EXPECT_NEAR(glm::length(outOfReach.velocity()), 0, 1e-4);
}

TEST_F(SurfacePieces, OrbitersCircleTheirHubKeepingTheirRotationAndShoveABallInTheirPath) {
    Orbiter o;
    struct Case {
        float period, phase, seconds, degrees;
    };
    for (const Case& c : {Case{8, 0, 0, 0}, Case{8, 0, 2, 90}, Case{8, 0, 10, 90}, Case{8, 0.5f, 0, 180},
                          Case{-8, 0, 2, 270}, Case{-8, 0.25f, 0, 270}, Case{0, 0.5f, 3, 0}}) {
        o.period = c.period;
        o.phase = c.phase;
        EXPECT_NEAR(o.angleAt(c.seconds), c.degrees, 1e-3) << c.seconds << " s, period " << c.period << ", phase " << c.phase;
    }

    // A hub with two red balls 3 m either side, one of them turned; a free ball floats at the top
    // of their circle, where the right one arrives after a quarter turn.
    Object& hub = add("Hub", Vec3(10, 2, 0));
    auto& orbiter = hub.addComponent<Orbiter>();
    orbiter.period = 8;
    std::vector<Object*> bodies;
    for (float side : {1.0f, -1.0f}) {
        Object& b = add(side > 0 ? "Right" : "Left", Vec3(10 + 3 * side, 2, 0), Vec3(0, 0, side > 0 ? 30 : 0));
        b.setParent(&hub);
        b.addComponent<SphereCollider>().radius = 0.5f;
        auto& kinematic = b.addComponent<Rigidbody>();
        kinematic.isKinematic = true;
        kinematic.useGravity = false;
        bodies.push_back(&b);
    }
    const Quat turned = bodies[0]->transform().rotation();
    Object& ball = add("Ball", Vec3(10, 5, 0));
    ball.addComponent<SphereCollider>().radius = 0.5f;
    auto& body = ball.addComponent<Rigidbody>();
    body.useGravity = false;

    frames(60);  // an eighth of a turn: not there yet
    const float a = glm::radians(45.0f);
    EXPECT_NEAR(glm::length(bodies[0]->transform().position() - Vec3(10 + 3 * std::cos(a), 2 + 3 * std::sin(a), 0)), 0, 1e-3);
    EXPECT_NEAR(glm::length(bodies[1]->transform().position() - Vec3(10 - 3 * std::cos(a), 2 - 3 * std::sin(a), 0)), 0, 1e-3);
    EXPECT_NEAR(glm::length(body.velocity()), 0, 1e-4);
    frames(60);  // a quarter: the right one stands where the ball was and has shoved it aside
    EXPECT_NEAR(glm::length(bodies[0]->transform().position() - Vec3(10, 5, 0)), 0, 1e-3);
    EXPECT_NEAR(turnedAboutForward(*bodies[0], turned), 0, 1e-3) << "a body does not spin as it circles";
    EXPECT_NEAR(glm::length(hub.transform().position() - Vec3(10, 2, 0)), 0, 1e-5);
    EXPECT_GT(glm::length(body.velocity()), 0.5f);
    EXPECT_GT(glm::length(ball.transform().position() - Vec3(10, 5, 0)), 0.5f);

    engine->destroy(*bodies[1]);  // a body taken away mid-level is no longer placed
    frames(30);
    const Vec3 onCircle(-3 * std::sin(glm::radians(22.5f)), 3 * std::cos(glm::radians(22.5f)), 0);
    EXPECT_NEAR(glm::length(bodies[0]->transform().position() - (Vec3(10, 2, 0) + onCircle)), 0, 1e-3);

    // A hub that is carried along takes its circle with it.
    hub.transform().setPosition(Vec3(4, -1, 0));
    frames(120);  // a quarter turn on
    const Vec3 quarterOn(-onCircle.y, onCircle.x, 0);
    EXPECT_NEAR(glm::length(bodies[0]->transform().position() - (Vec3(4, -1, 0) + quarterOn)), 0, 1e-3);
}

// ---- instruction panel ----

TEST_F(Pieces, TheInstructionPanelHidesAtSixSeconds) {
    Object& panel = add("Panel");
    add("Script").addComponent<ZGLevel4>().zeroGInstructionsPanel = &panel;
    // The first frame's time counts as well, so 24 quarters make 6 s. The sum is exact, which lets
    // the next frame test the limit itself.
    frames(23, kQuarter);  // 5.75 s
    EXPECT_TRUE(panel.activeSelf());
    frames(1, kQuarter);  // exactly 6 s
    EXPECT_FALSE(panel.activeSelf());
    panel.setActive(true);  // shown again by someone else: hidden again the next frame
    frames(1, kQuarter);
    EXPECT_FALSE(panel.activeSelf());
}

// ---- ball shower ----

class Shower : public Pieces {
protected:
    Shower() {
        Random::seed(7);
        red.setActive(false);
        red.addComponent<Rigidbody>();
        goal.setActive(false);
        shower.redSphere = &red;
        shower.goalSphere = &goal;
        frames(1, kStep);  // the script starts here; its clock runs from the next frame
    }
    // Plays on in short frames until the script's own clock stands at `seconds`.
    void runTo(double seconds) {
        while (clock + kStep / 2 < seconds) {
            frames(1, kStep);
            clock += kStep;
        }
    }
    std::vector<Object*> falling(const std::string& name) {
        std::vector<Object*> out;
        for (const auto& root : engine->scene().roots())
            if (root->name == name && root.get() != &red && root.get() != &goal && !root->destroyPending() &&
                root->activeSelf())
                out.push_back(root.get());
        return out;
    }
    static constexpr float kStep = 0.01f;
    // Seconds from the first ball of a burst to the first of the next.
    static constexpr double kCycle = (ZGLevel29::BURST - 1) * ZGLevel29::BALL_INTERVAL + ZGLevel29::LULL;
    Object& red = add("RedTemplate");
    Object& goal = add("GoalTemplate");
    ZGLevel29& shower = add("Script").addComponent<ZGLevel29>();
    double clock = 0;
};

TEST_F(Shower, RainsInBurstsWithLullsBetweenForAsLongAsTheLevelLasts) {
    const double first = ZGLevel29::FIRST_BALL, gap = ZGLevel29::BALL_INTERVAL;
    const auto burst = static_cast<std::size_t>(ZGLevel29::BURST);
    runTo(first - 0.05);
    EXPECT_TRUE(falling("RedTemplate").empty());
    runTo(first + 0.05);
    EXPECT_EQ(falling("RedTemplate").size(), 1u);
    runTo(first + gap + 0.05);
    EXPECT_EQ(falling("RedTemplate").size(), 2u);
    // The goal is in by now, and the rain goes on past it: burst after burst, each as long.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const double start = first + cycle * kCycle;
        runTo(start + (burst - 1) * gap + 0.05);
        EXPECT_EQ(falling("RedTemplate").size(), (cycle + 1) * burst) << "burst " << cycle;
        runTo(start + kCycle - 0.05);  // the lull
        EXPECT_EQ(falling("RedTemplate").size(), (cycle + 1) * burst) << "lull " << cycle;
    }
    ASSERT_EQ(falling("GoalTemplate").size(), 1u);
    const Transform& g = falling("GoalTemplate").front()->transform();
    // The same place for every seed.
    EXPECT_EQ(g.localScale, Vec3(ZGLevel29::GOAL_SCALE));
    EXPECT_EQ(g.position(), Vec3(ZGLevel29::GOAL_X, 0, 0));
    for (Object* ball : falling("RedTemplate")) {
        const Transform& t = ball->transform();
        EXPECT_EQ(t.position().y, 0);
        EXPECT_EQ(t.position().z, 0);
        EXPECT_EQ(t.rotation(), Quat(1, 0, 0, 0));
        EXPECT_GE(t.position().x, ZGLevel29::RED_MIN_X);
        EXPECT_LE(t.position().x, ZGLevel29::RED_MAX_X);
        EXPECT_EQ(t.localScale, Vec3(t.localScale.x));
        EXPECT_GE(t.localScale.x, ZGLevel29::MIN_SCALE);
        EXPECT_LE(t.localScale.x, ZGLevel29::MAX_SCALE);
    }
}

TEST_F(Shower, ABallThatFellAwayIsSwitchedOffAndDroppedAgainFromRest) {
    const double first = ZGLevel29::FIRST_BALL;
    runTo(first + 0.05);
    ASSERT_EQ(falling("RedTemplate").size(), 1u);
    Object* ball = falling("RedTemplate").front();
    const int spare = shower.spareBalls();
    // Fallen past everything, and still spinning.
    ball->transform().setPosition(Vec3(0, ZGLevel29::FALLEN_Y - 1, 0));
    ball->getComponent<Rigidbody>()->setVelocity(Vec3(3, -40, 0));
    ball->getComponent<Rigidbody>()->setAngularVelocity(Vec3(0, 0, 5));
    runTo(first + ZGLevel29::BALL_INTERVAL - 0.05);
    EXPECT_FALSE(ball->activeSelf());
    EXPECT_EQ(shower.liveBalls(), 0);
    EXPECT_EQ(shower.spareBalls(), spare + 1);
    runTo(first + ZGLevel29::BALL_INTERVAL + 0.05);
    // The last one back is the next to drop, at the top and at rest.
    ASSERT_EQ(falling("RedTemplate"), std::vector<Object*>{ball});
    EXPECT_EQ(ball->transform().position().y, 0);
    EXPECT_EQ(ball->getComponent<Rigidbody>()->velocity(), Vec3(0));
    EXPECT_EQ(ball->getComponent<Rigidbody>()->angularVelocity(), Vec3(0));
    falling("RedTemplate").front()->setActive(false);  // as the world's bounds switch a ball off
    runTo(first + 2 * ZGLevel29::BALL_INTERVAL - 0.05);
    EXPECT_EQ(shower.liveBalls(), 0);
    // However long it rains, balls that fall away keep the count of copies where it was.
    const std::size_t copies = engine->scene().roots().size();
    for (int i = 0; i < 40; ++i) {
        runTo(clock + 0.5);
        for (Object* b : falling("RedTemplate")) b->transform().setPosition(Vec3(0, ZGLevel29::FALLEN_Y - 1, 0));
    }
    EXPECT_EQ(engine->scene().roots().size(), copies);
}

// ---- animators ----

class WiggleTest : public Pieces {
protected:
    // The fields are set before any frame runs, because the component takes its start position and
    // first target in its first frame. The caller chooses when that is.
    Object& wiggler(float speed, Curve curve) {
        Object& o = add("Prop", Vec3(1, 2, 3));
        auto& w = o.addComponent<Wiggle>();
        // The largest offset of a target from the start on each axis, in both directions.
        w.distance = Vec3(1, 2, 0.5f);
        w.speed = speed;
        w.curve = std::move(curve);
        wiggle = &w;
        return o;
    }
    // Points at the component of the prop built last and is valid only while that prop exists.
    Wiggle* wiggle = nullptr;
};

TEST_F(WiggleTest, HalfwayUsesTheReturnHalfAndTheEndStillMovesBeforeANewTarget) {
    Random::seed(3);
    // A curve that is 0.75 everywhere tells the halves apart: the way out would stand at the
    // target, the way back stands half way.
    Object& o = wiggler(1, Curve::constant(0.75f));
    frames(1, kQuarter);  // set-up, t = 0
    const Vec3 start = wiggle->getStartPos(), to = wiggle->getToPos();
    EXPECT_EQ(start, Vec3(1, 2, 3));
    const Vec3 d = to - start;
    EXPECT_LE(std::abs(d.x), 1);
    EXPECT_LE(std::abs(d.y), 2);
    EXPECT_LE(std::abs(d.z), 0.5f);
    // The way out uses twice the curve's value: 2 * 0.75 = 1.5, held at 1, which is the target
    // itself.
    EXPECT_NEAR(glm::length(o.transform().position() - to), 0, 1e-5);  // way out, factor 1.5 clamped
    frames(1, kQuarter);                                               // t = 0.25
    EXPECT_NEAR(glm::length(o.transform().position() - to), 0, 1e-5);
    frames(1, kQuarter);  // t = 0.5 exactly: the return half
    // The way back uses twice the part above a half: (0.75 - 0.5) * 2 = 0.5 from target to start.
    // The time picks the half and not the curve's value, which is 0.75 in both.
    const Vec3 half = lerp(to, start, 0.5f);
    EXPECT_NEAR(glm::length(o.transform().position() - half), 0, 1e-5);
    frames(2, kQuarter);  // t = 1 exactly: still a move, same target
    EXPECT_EQ(wiggle->getToPos(), to);
    EXPECT_NEAR(glm::length(o.transform().position() - half), 0, 1e-5);
    frames(1, kQuarter);  // t = 1.25: a new target, the position left as it was
    EXPECT_NE(wiggle->getToPos(), to);
    EXPECT_NEAR(glm::length(o.transform().position() - half), 0, 1e-5);
}

TEST_F(WiggleTest, ALinearCurveGoesOutAndBackInOnePeriod) {
    Random::seed(4);
    Object& o = wiggler(1, Curve::linear(0, 0, 1, 1));
    frames(1, kQuarter);
    const Vec3 start = wiggle->getStartPos(), to = wiggle->getToPos();
    // t = 0.25: the curve gives 0.25, doubled to 0.5, so the prop is half way out.
    frames(1, kQuarter);
    EXPECT_NEAR(glm::length(o.transform().position() - lerp(start, to, 0.5f)), 0, 1e-4);
    // t = 1: the curve gives 1, so the way back is complete and the prop is at its start again.
    frames(3, kQuarter);
    EXPECT_NEAR(glm::length(o.transform().position() - start), 0, 1e-4);
}

TEST_F(WiggleTest, ASpeedOfZeroOrLessKeepsThePropStillWithOneLogLine) {
    for (float speed : {0.0f, -1.0f}) {
        // Capture begins before the component exists, so a line logged while it is being set up is
        // counted too.
        log::startCapture();
        Object& o = wiggler(speed, Curve::linear(0, 0, 1, 1));
        // Twenty frames with a single line expected below: the message must come once and not with
        // every update.
        frames(20, kQuarter);
        auto lines = log::stopCapture();
        EXPECT_EQ(o.transform().position(), Vec3(1, 2, 3)) << speed;
        EXPECT_TRUE(std::isfinite(o.transform().position().x));
        ASSERT_EQ(lines.size(), 1u) << speed;
        EXPECT_NE(lines[0].find("Wiggle"), std::string::npos) << lines[0];
        // The old prop has to be gone before the next capture starts, or it could add lines to
        // that count. The extra frame lets the destruction take effect.
        engine->destroy(o);
        frames(1);
    }
}

TEST_F(Pieces, PulseBreathesItsValueKeepsHueAndSaturationAndForcesAlphaOne) {
    Object& o = add("Image");
    auto& image = o.addComponent<UiImage>();
    image.color = Color{0.2f, 0.5f, 1.0f, 0.3f};
    const Hsv start = rgbToHsv(image.color);
    // Added after the colour is set, since the hue and saturation it keeps are the ones the image
    // has now.
    o.addComponent<Pulse>();
    // Both lie outside the value range of 0 to 1, so the first frame sets them.
    float lo = 2, hi = -1;
    for (int i = 0; i < 600; ++i) {
        // Red at half alpha differs from the start in hue, saturation and alpha, so the checks
        // after this very frame fail unless the pulse writes the whole colour again.
        if (i == 10) image.color = Color{1, 0, 0, 0.5f};  // others' changes are overwritten
        frames(1);
        const Hsv now = rgbToHsv(image.color);
        EXPECT_FLOAT_EQ(image.color.a, 1);
        EXPECT_NEAR(now.h, start.h, 1e-3);
        EXPECT_NEAR(now.s, start.s, 1e-3);
        lo = std::min(lo, now.v), hi = std::max(hi, now.v);
    }
    // Ten seconds of frames are enough to meet both ends of the swing, 0.6 and 1.
    EXPECT_NEAR(lo, 0.6f, 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.01f);
}

TEST_F(Pieces, VelocimeterAimsAt90AtRestBelowItGoingLeftAndTurnsTheShortWay) {
    Object& sphere = add("Sphere");
    auto& body = sphere.addComponent<Rigidbody>();
    Object& arrow = add("Arrow");
    auto& v = add("Script").addComponent<Velocimeter>();
    v.sphere = &sphere;
    v.arrow = &arrow;
    struct Case {
        float vx, expectedY;
    };
    // The angle is 90 + 7 * vx: -5 gives 55, 3 gives 111, and -20 gives -50, which reads as 310.
    for (Case c : {Case{0, 90}, Case{-5, 55}, Case{3, 111}, Case{-20, 310}}) {
        body.setVelocity(Vec3(c.vx, 0, 0));
        // The arrow turns gradually, so it gets four seconds to settle before it is read.
        frames(240);
        Vec3 e = arrow.transform().eulerAngles();
        EXPECT_NEAR(e.y, c.expectedY, 0.05) << c.vx;
        // An angle just below zero is reported just below 360, so the distance to the nearer of
        // the two is compared.
        EXPECT_NEAR(std::min(e.x, 360 - e.x), 0, 0.05) << c.vx;
    }
    // A target past 360 settles instead of spinning.
    body.setVelocity(Vec3(40, 0, 0));  // 370 degrees, i.e. 10
    frames(240);
    float y1 = arrow.transform().eulerAngles().y;
    // Another second must not move the arrow. Comparing 10 with an unwrapped 370 would keep it
    // turning.
    frames(60);
    EXPECT_NEAR(arrow.transform().eulerAngles().y, 10, 0.05);
    EXPECT_NEAR(arrow.transform().eulerAngles().y, y1, 0.05);
}

TEST(VelocimeterTurn, TakesTheShortestWayAcrossZero) {
    struct Case {
        float from, to, t, expected;
    };
    // From 350 to 10 the short way leads up through 360, not back through 180. A t of 2 is held at
    // 1 and stops at 125. A target of 370 means 10, so half way from 5 is 7.5, and 90 - 280 = -190
    // means 170.
    for (Case c : {Case{350, 10, 0.5f, 360}, Case{10, 350, 0.5f, 0}, Case{90, 125, 1, 125}, Case{90, 125, 2, 125},
                   Case{5, 370, 0.5f, 7.5f}, Case{270, 90 - 7 * 40.0f, 1, 170}}) {
        float got = Velocimeter::turnTowards(Vec3(0, c.from, 0), Vec3(0, c.to, 0), c.t).y;
        // Results are compared modulo 360, because 0 and 360 are the same heading and either may
        // come back.
        float diff = std::fmod(std::abs(got - c.expected), 360.0f);
        EXPECT_NEAR(std::min(diff, 360 - diff), 0, 1e-3) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Velocimeter::targetFor(0), Vec3(0, 90, 0));
    EXPECT_LT(Velocimeter::targetFor(-1).y, 90);
}

}  // namespace
