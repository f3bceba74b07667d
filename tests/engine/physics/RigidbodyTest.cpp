/*
 * Runs small scenes step by step and compares speeds and positions with values worked out from the
 * step of 0.02 s. Forces, velocities and flags are set on a Rigidbody first and show their effect
 * in the frames that follow, so the order of setting, stepping and reading matters throughout. Two
 * tests replay a scene and compare the results byte by byte, once with separate engines and once
 * by reloading within one. Others cover copying, registration, an engine without a physics world,
 * smoothing between steps and a body whose numbers overflow.
 */
#include <cmath>

#include "PhysicsFixture.h"

using namespace tovrel;
using tovrel::testing::PhysicsFixture;

namespace {

class RigidbodyTest : public PhysicsFixture {};

TEST_F(RigidbodyTest, BallDroppedOnBoxComesToRestOnItsTop) {
    box("floor", {0, 0, 0}, {10, 1, 10});  // top at y = 0.5
    Object& b = ball("ball", {0, 3, 0});
    steps(150);
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, 0.0f, 0.05f);
}

TEST_F(RigidbodyTest, FreeFallFollowsGravityAndItsSetting) {
    Object& b = ball("ball", {0, 0, 0});
    steps(50);  // one second
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, -9.81f, 1e-3f);
    world->setGravity({0, 5, 0});
    steps(50);
    // Starts from the -9.81 already gained: one more second at +5 gives -4.81. The new gravity
    // changes the acceleration and leaves the velocity as it was.
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, -4.81f, 1e-3f);
    EXPECT_EQ(world->gravity(), Vec3(0, 5, 0));
}

TEST_F(RigidbodyTest, ForceModesScaleWithMassOrNot) {
    struct Case {
        ForceMode mode;
        float massOf1, massOf4;  // speed gained after one step by bodies of 1 kg and 4 kg from (2, 0, 0)
    };
    // Force and Acceleration are multiplied by the step, the other two are not; Force and Impulse
    // are divided by the mass. A force of 2 on 4 kg thus gives 2 / 4 * 0.02 = 0.01 m/s, while an
    // impulse of 2 gives 0.5 m/s.
    const Case cases[] = {
        {ForceMode::Force, 2 * kStep, 0.5f * kStep},
        {ForceMode::Acceleration, 2 * kStep, 2 * kStep},
        {ForceMode::Impulse, 2, 0.5f},
        {ForceMode::VelocityChange, 2, 2},
    };
    for (const Case& c : cases) {
        // Clears out the two balls of the previous case, which would otherwise sit at the same
        // places as the new ones.
        engine->resetScene("forces");
        Object& light = ball("light", {0, 0, 0}, 0.5f, 1);
        Object& heavy = ball("heavy", {5, 0, 0}, 0.5f, 4);
        for (Object* o : {&light, &heavy}) {
            o->getComponent<Rigidbody>()->useGravity = false;
            o->getComponent<Rigidbody>()->addForce({2, 0, 0}, c.mode);
        }
        steps(1);
        SCOPED_TRACE(int(c.mode));
        EXPECT_NEAR(light.getComponent<Rigidbody>()->velocity().x, c.massOf1, 1e-5f);
        EXPECT_NEAR(heavy.getComponent<Rigidbody>()->velocity().x, c.massOf4, 1e-5f);
    }
}

// The zero-gravity lift adds an acceleration every step from a component.
class Lift : public Component {
    TOVREL_COMPONENT(Lift)
public:
    Vec3 accel{0, 3, 0};
    // The object must carry a Rigidbody as well. The push is renewed in every physics step, so 25
    // steps add up to 25 * 0.02 * 3 = 1.5 m/s.
    void onPhysicsStep() override { getComponent<Rigidbody>()->addForce(accel, ForceMode::Acceleration); }
};

TEST_F(RigidbodyTest, AccelerationFromStepHookIsIndependentOfMass) {
    Object& a = ball("a", {0, 0, 0}, 0.5f, 0.2f);
    Object& b = ball("b", {5, 0, 0}, 0.5f, 50.0f);
    for (Object* o : {&a, &b}) {
        o->getComponent<Rigidbody>()->useGravity = false;
        o->addComponent<Lift>();
    }
    steps(25);
    EXPECT_NEAR(a.getComponent<Rigidbody>()->velocity().y, 1.5f, 1e-4f);
    // Compared exactly, so masses of 0.2 and 50 may not differ even in rounding.
    EXPECT_EQ(a.getComponent<Rigidbody>()->velocity(), b.getComponent<Rigidbody>()->velocity());
    EXPECT_EQ(a.transform().position().y, b.transform().position().y);
}

TEST_F(RigidbodyTest, DragSlowsLikeOneOverOnePlusDragTimesStep) {
    Object& b = ball("ball", {0, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 2;
    rb->setVelocity({10, 0, 0});
    steps(10);
    // Each step divides the speed by 1.04, which leaves about 6.756 after ten. An exponential
    // decay would give 6.703, well outside the tolerance, so the test pins down this very formula.
    EXPECT_NEAR(rb->velocity().x, 10 * std::pow(1 / (1 + 2 * kStep), 10), 1e-3f);
}

TEST_F(RigidbodyTest, SettingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    Object& b = ball("ball", {0, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({1, 0, 0});
    steps(5);
    b.transform().setPosition({20, 5, 0});
    steps(1);
    // The step after the move starts from the new place and adds 1 m/s * 0.02 s, so both the
    // position and the kept velocity show up in x.
    EXPECT_NEAR(b.transform().position().x, 20 + kStep, 1e-4f);
    EXPECT_NEAR(b.transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(RigidbodyTest, FrozenAxesDoNotMove) {
    Object& b = ball("ball", {0, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->freezePositionY = true;
    rb->freezePositionZ = true;
    rb->setVelocity({1, 4, 4});
    rb->addTorque({0, 0, 50}, ForceMode::VelocityChange);
    // Set after the torque was asked for, so the flag has to hold back a spin that is already
    // pending. The velocities along y and z given above must likewise come to nothing, and so must
    // gravity, which is left on.
    rb->freezeRotationZ = true;
    steps(20);
    EXPECT_NEAR(b.transform().position().x, 20 * kStep, 1e-4f);
    EXPECT_EQ(b.transform().position().y, 0);
    EXPECT_EQ(b.transform().position().z, 0);
    EXPECT_EQ(rb->angularVelocity(), Vec3(0));
}

TEST_F(RigidbodyTest, SpinIsCappedAtMaxAngularVelocity) {
    Object& b = ball("ball", {0, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->useGravity = false;
    // Without this, drag could lower the spin as well, and the length checked below would not show
    // the cap of 7 alone.
    rb->angularDrag = 0;
    rb->setAngularVelocity({0, 0, 100});
    steps(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 7.0f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushesADynamicOne) {
    box("floor", {0, -0.5f, 0}, {40, 1, 10});
    Object& pusher = box("pusher", {-2, 1, 0}, {1, 2, 2});
    pusher.addComponent<Rigidbody>().isKinematic = true;
    Object& b = ball("ball", {0, 0.5f, 0});
    steps(10);  // settle
    for (int i = 0; i < 100; ++i) {
        // A kinematic body is moved through its transform, and the world has to turn each shift
        // into a speed; otherwise the pusher would merely jump into the ball without driving it
        // along.
        pusher.transform().translate({0.05f, 0, 0}, Space::World);  // 2.5 m/s
        steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 3.0f, 1e-4f);  // never moved by physics
    EXPECT_NEAR(pusher.transform().position().y, 1.0f, 1e-5f);
    // The pusher's centre ends at -2 + 100 * 0.05 = 3 and its face at 3.5. A ball left behind
    // would still be near x = 0.
    EXPECT_GT(b.transform().position().x, 3.4f);  // in front of the pusher's face
    EXPECT_GT(b.getComponent<Rigidbody>()->velocity().x, 1.0f);
}

TEST_F(RigidbodyTest, DestroyingTheRigidbodyStopsMotionAndLeavesAStaticCollider) {
    Object& b = ball("ball", {0, 5, 0});
    steps(10);
    engine->destroy(*b.getComponent<Rigidbody>());
    // Gives the world a step to take in the removal before the position to compare with is read.
    steps(1);
    Vec3 stopped = b.transform().position();
    steps(20);
    EXPECT_EQ(b.transform().position(), stopped);
    // The collider stays, now static: a second ball lands on it.
    Object& other = ball("other", stopped + Vec3(0, 2, 0));
    steps(100);
    // Two balls of radius 0.5 rest with their centres 1 apart.
    EXPECT_NEAR(other.transform().position().y, stopped.y + 1, 0.03f);
}

TEST_F(RigidbodyTest, RigidbodyWithoutCollidersStillFalls) {
    Object& o = engine->createObject("bare");
    o.addComponent<Rigidbody>();
    steps(50);
    // Stepwise integration adds speed before moving, so the fall is 9.81 * 0.02² * 1275 = 5.0 m
    // instead of the exact 4.905; the tolerance allows for that.
    EXPECT_NEAR(o.transform().position().y, -0.5f * 9.81f, 0.15f);
}

TEST_F(RigidbodyTest, UseGravityOffFloats) {
    Object& b = ball("ball", {0, 0, 0});
    b.getComponent<Rigidbody>()->useGravity = false;
    steps(20);
    EXPECT_EQ(b.transform().position(), Vec3(0));
}

// Two runs of the same scene, rolling over many boxes, end bit for bit in the same place.
std::vector<Vec3> runScene() {
    // Builds its own engine on each call, so two runs share no world and no objects.
    Engine engine;
    engine.addSystem(std::make_unique<PhysicsWorld>());
    engine.resetScene("determinism");
    for (int i = 0; i < 30; ++i) {
        Object& o = engine.createObject("tile");
        // Heights cycle through -0.5, -0.6 and -0.7 and tilts through -2 to 2 degrees. The balls
        // meet many small edges, where a tiny difference in the solver would soon grow.
        o.transform().localPosition = {i * 2.0f, -0.5f - 0.1f * (i % 3), 0};
        o.transform().setEulerAngles({0, 0, float(i % 5) - 2});
        o.addComponent<BoxCollider>().size = {2, 1, 4};
    }
    std::vector<Object*> balls;
    for (int i = 0; i < 4; ++i) {
        Object& o = engine.createObject("ball");
        o.transform().localPosition = {i * 1.5f, 2.0f + i, 0.3f * i};
        o.addComponent<SphereCollider>();
        o.addComponent<Rigidbody>().setVelocity({6, 0, 0.5f});
        balls.push_back(&o);
    }
    std::vector<Vec3> out;
    for (int f = 0; f < 300; ++f) {
        engine.frame(0.02f);
        // Samples at frames 0, 50 and so on up to 250, which gives 6 * 4 = 24 positions. A run
        // that strays and then comes back is noticed too.
        if (f % 50 == 0)
            for (Object* b : balls) out.push_back(b->transform().position());
    }
    return out;
}

TEST(PhysicsDeterminism, SameSceneSameTrajectoryBitForBit) {
    log::setStderr(false);
    std::vector<Vec3> a = runScene();
    std::vector<Vec3> b = runScene();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Bytes are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Vec3)), 0) << i;
    }
}

TEST_F(RigidbodyTest, ReloadingASceneReplaysItExactly) {
    // Both runs use the same engine and world, so state left over from the first scene could show
    // as a different end position.
    auto run = [&] {
        engine->resetScene("again");
        box("floor", {0, 0, 0}, {20, 1, 20});
        Object& b = ball("ball", {0, 4, 0});
        b.getComponent<Rigidbody>()->setVelocity({3, 0, 1});
        steps(120);
        return b.transform().position();
    };
    Vec3 first = run();
    Vec3 second = run();
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(Vec3)), 0);
}

TEST_F(RigidbodyTest, CopiesKeepEveryDescribedField) {
    Object& b = ball("ball", {0, 0, 0}, 0.75f, 3);
    auto* rb = b.getComponent<Rigidbody>();
    rb->drag = 0.5f;
    rb->isKinematic = true;
    rb->freezeRotationY = true;
    b.getComponent<SphereCollider>()->isTrigger = true;
    b.getComponent<SphereCollider>()->material = {0.2f, 0.7f};
    b.getComponent<SphereCollider>()->center = {0, 1, 0};
    Object& copy = engine->instantiate(b, {5, 0, 0}, Quat(1, 0, 0, 0));
    // Read before any step, so the values must come with the copy itself and cannot be filled in
    // later by the world.
    auto* rc = copy.getComponent<Rigidbody>();
    EXPECT_EQ(rc->mass, 3);
    EXPECT_EQ(rc->drag, 0.5f);
    EXPECT_TRUE(rc->isKinematic);
    EXPECT_TRUE(rc->freezeRotationY);
    auto* sc = copy.getComponent<SphereCollider>();
    EXPECT_EQ(sc->radius, 0.75f);
    EXPECT_TRUE(sc->isTrigger);
    EXPECT_EQ(sc->material, (PhysicsMaterial{0.2f, 0.7f}));
    EXPECT_EQ(sc->center, Vec3(0, 1, 0));
}

TEST(PhysicsRegistry, RegistersEveryComponentType) {
    ComponentRegistry r;
    registerPhysicsComponents(r);
    for (const char* name : {"Rigidbody", "SphereCollider", "BoxCollider", "CapsuleCollider", "MeshCollider"})
        EXPECT_TRUE(r.has(name)) << name;
}

TEST(PhysicsWithoutWorld, ComponentsWorkAsPlainData) {
    log::setStderr(false);
    Engine engine;
    engine.resetScene("no-physics");
    Object& o = engine.createObject("o");
    auto& rb = o.addComponent<Rigidbody>();
    auto& sc = o.addComponent<SphereCollider>();
    rb.setVelocity({1, 2, 3});
    // With no world in the engine, the component itself has to remember the velocity. The closest
    // point below is likewise worked out from the collider alone, with its default radius of 0.5.
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    EXPECT_EQ(sc.closestPoint({3, 0, 0}), Vec3(0.5f, 0, 0));
    // A frame and the destruction after it must also get by without a world.
    engine.frame(0.02f);
    engine.destroy(o);
}

}  // namespace

// Frames between steps show a moving body between its last two step poses; game code that moves
// it still wins, and the body keeps its true pose.
TEST_F(RigidbodyTest, FramesShowTheBodyBetweenItsLastTwoSteps) {
    // The fixture turns smoothing off, so it has to be switched on here.
    world->interpolate = true;
    Object& b = ball("ball", {0, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 0;
    rb->setVelocity({1, 0, 0});
    steps(2);                  // steps at x = 0.02 and 0.04
    engine->frame(kStep / 2);  // no step: halfway between them, one step behind the body
    EXPECT_NEAR(b.transform().position().x, 0.03f, 1e-4f);
    b.transform().setPosition({5, 0, 0});
    engine->frame(kStep / 4);  // still no step: the game's move stands
    EXPECT_NEAR(b.transform().position().x, 5.0f, 1e-6f);
    steps(1);
    // Three quarters of a step were pending, so this frame still brings just one step: 5 + 0.02.
    // The body's own position is read because the transform shows the smoothed pose.
    EXPECT_NEAR(rb->position().x, 5.02f, 1e-3f);
}

namespace {

// A body driven past the range of floats must not poison the world: it is held where it last was
// and the world reports the fault once, until the next scene.
TEST_F(RigidbodyTest, ABodyThatGoesNonFiniteIsStoppedAndReportedOnce) {
    box("floor", {0, 0, 0}, {10, 1, 10});
    Object& b = ball("ball", {0, 3, 0});
    Object& other = ball("other", {4, 3, 0});
    steps(5);
    const Vec3 before = b.transform().position();
    log::setStderr(false);
    log::startCapture();
    b.getComponent<Rigidbody>()->setVelocity({3e38f, 3e38f, 0});
    // The largest float is about 3.4e38. Adding 3e38 to the 3e38 already set along x goes past it,
    // so the velocity becomes infinite in the step.
    b.getComponent<Rigidbody>()->addForce({3e38f, 0, 0}, ForceMode::VelocityChange);
    steps(20);
    auto lines = log::stopCapture();
    log::setStderr(true);
    EXPECT_TRUE(world->faulted());
    // Twenty steps ran after the overflow, so a report in each of them would show here as more
    // than one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'ball'"), std::string::npos) << lines[0];
    const Vec3 held = b.transform().position();
    EXPECT_TRUE(std::isfinite(held.x) && std::isfinite(held.y) && std::isfinite(held.z));
    // The body is held near its last good place, not put back at the origin, which lies about 3 m
    // away.
    EXPECT_LT(glm::length(held - before), 1.0f);
    // The second ball shares the world and must keep finite numbers while the first is held.
    EXPECT_TRUE(std::isfinite(other.transform().position().y));
    engine->resetScene("again");
    EXPECT_FALSE(world->faulted());
}

}  // namespace
