/*
 * Checks how particles are born, age, move and take colour. The emission test runs whole engine
 * frames, so game time and its scale come in; the others call emit and simulate on the component
 * directly and need no frame. make() gives a system with no start speed, so particles hold still
 * unless a test sets a speed or gravity.
 */
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { engine.resetScene("Particles"); }
    ParticleSystem& make(bool playOnAwake = false) {
        Object& o = engine.createObject("Dust");
        auto& ps = o.addComponent<ParticleSystem>();
        ps.playOnAwake = playOnAwake;
        ps.startSpeed = 0;
        return ps;
    }
    Engine engine;
};

TEST_F(ParticleSystemTest, EmitIsBoundedByMaxParticlesAndParticlesDieAtTheirLifetime) {
    auto& ps = make();
    ps.maxParticles = 50;
    ps.startLifetime = 0.5f;
    ps.emit(30);
    EXPECT_EQ(ps.particleCount(), 30);
    ps.emit(30);
    EXPECT_EQ(ps.particleCount(), 50) << "never more than maxParticles";
    ps.emit(-4);
    EXPECT_EQ(ps.particleCount(), 50);
    // 0.49 s is just short of the 0.5 s lifetime, and the next 0.02 s takes the age to 0.51, past
    // it.
    ps.simulate(0.49f);
    EXPECT_EQ(ps.particleCount(), 50);
    ps.simulate(0.02f);
    EXPECT_EQ(ps.particleCount(), 0) << "all gone after their lifetime";
    EXPECT_FALSE(ps.isPlaying()) << "emit works without playing";
}

TEST_F(ParticleSystemTest, EmissionRateFollowsGameTimeAndStopsAfterANonLoopingCycle) {
    auto& ps = make(true);
    ps.emissionRate = 20;
    // Particles outlive the test, so the count equals the number emitted. At 20 a second, 30
    // frames give about 10; 60 more would bring 30, but the one-second cycle ends at 20.
    ps.startLifetime = 100;
    ps.looping = false;
    ps.duration = 1;
    engine.time().timeScale = 0;
    for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
    EXPECT_EQ(ps.particleCount(), 0) << "paused game time emits nothing";
    engine.time().timeScale = 1;
    for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
    EXPECT_NEAR(ps.particleCount(), 10, 1);
    for (int i = 0; i < 60; ++i) engine.frame(1.0f / 60);
    EXPECT_NEAR(ps.particleCount(), 20, 1) << "one second of a one-second cycle";
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, ColourOverLifetimeMultipliesTheStartColour) {
    auto& ps = make();
    ps.startLifetime = 2;
    ps.startColor = {1, 0.5f, 1, 1};
    ps.useColorOverLifetime = true;
    ps.colorOverLifetime = Gradient({{{1, 1, 1, 1}, 0}, {{0, 1, 0, 1}, 1}}, {{1, 0}, {0, 1}});
    ps.emit(1);
    // Halfway through life the gradient gives (0.5, 1, 0.5) with alpha 0.5; times the start colour
    // (1, 0.5, 1, 1) each channel comes to 0.5.
    ps.simulate(1.0f);
    const Color c = ps.colorOf(ps.particles()[0]);
    EXPECT_NEAR(c.r, 0.5f, 1e-3f);
    EXPECT_NEAR(c.g, 0.5f, 1e-3f);
    EXPECT_NEAR(c.b, 0.5f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    ps.useColorOverLifetime = false;
    EXPECT_EQ(ps.colorOf(ps.particles()[0]), ps.startColor);
}

TEST_F(ParticleSystemTest, ParticlesStartInsideTheShapeRadiusAndMoveOutwards) {
    auto& ps = make();
    ps.shapeRadius = 0.23f;
    ps.startSpeed = 2;
    ps.emit(200);
    // No time is simulated, so these are the positions at birth.
    for (const auto& p : ps.particles()) {
        EXPECT_LE(glm::length(p.position), 0.23f + 1e-5f);
        EXPECT_NEAR(glm::length(p.velocity), 2, 1e-4f);
    }
    ps.clear();
    ps.shapeRadius = 0;
    ps.emit(5);
    for (const auto& p : ps.particles()) EXPECT_EQ(p.position, Vec3(0));
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayWhenTheEmitterMovesLocalOnesFollow) {
    auto& world = make();
    world.simulationSpace = SimulationSpace::World;
    world.shapeRadius = 0;
    auto& local = make();
    local.shapeRadius = 0;
    world.transform().localPosition = local.transform().localPosition = {1, 2, 3};
    world.emit(1);
    local.emit(1);
    // Moved after emitting: the world particle keeps the place it was born at, the local one is
    // read relative to the emitter.
    world.transform().localPosition = local.transform().localPosition = {10, 0, 0};
    EXPECT_EQ(world.worldPosition(world.particles()[0]), Vec3(1, 2, 3));
    EXPECT_EQ(local.worldPosition(local.particles()[0]), Vec3(10, 0, 0));
}

TEST_F(ParticleSystemTest, GravityAndTheSameSeedRepeat) {
    auto& a = make();
    auto& b = make();
    a.setSeed(42);
    b.setSeed(42);
    a.gravityModifier = b.gravityModifier = 1;
    a.startSpeed = b.startSpeed = 1;
    a.startLifetime = b.startLifetime = 10;
    a.emit(20);
    b.emit(20);
    a.simulate(0.5f);
    b.simulate(0.5f);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    // With a start speed of 1 no particle can rise faster than 1, so after 0.5 s of gravity y is
    // at most 1 - 4.905 = -3.905.
    EXPECT_LT(a.particles()[0].velocity.y, 1 - 9.81f * 0.5f + 1e-3f) << "gravity pulls down";
}

}  // namespace
