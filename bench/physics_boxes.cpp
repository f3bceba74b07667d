// Cost of one physics step in a level-sized scene: 200 static boxes and a rolling sphere.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {

constexpr float kStep = 0.02f;

// The engine owns the world, the sphere and its body; the raw pointers are views into it and stay
// usable only while this struct lives.
struct Level {
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    Object* sphere = nullptr;
    Rigidbody* body = nullptr;

    Level() {
        log::setStderr(false);
        engine = std::make_unique<Engine>();
        world = &engine->addSystem(std::make_unique<PhysicsWorld>());
        engine->resetScene("bench");
        // 150 floor tiles with a slight wave and 50 side walls along the track.
        for (int i = 0; i < 200; ++i) {
            Object& o = engine->createObject("box");
            if (i < 150) {
                // Tiles 2 long stand 2 apart, with centres from x = 0 to 298. The height cycles
                // through -0.5, -0.52 and -0.54, the tilt through -0.4 to 0.4 in steps of 0.2, so
                // neighbours meet at small edges instead of forming one flat plane.
                o.transform().localPosition = {i * 2.0f, -0.5f - 0.02f * float(i % 3), 0};
                o.transform().setEulerAngles({0, 0, float(i % 5) * 0.2f - 0.4f});
                o.addComponent<BoxCollider>().size = {2, 1, 4};
            } else {
                // Even k stands at z = -2.5, odd k at 2.5. Walls 1 thick have their inner faces at
                // -2 and 2, right at the edges of the floor, which is 4 wide.
                int k = i - 150;
                o.transform().localPosition = {k * 6.0f, 1, k % 2 ? 2.5f : -2.5f};
                o.addComponent<BoxCollider>().size = {6, 2, 1};
            }
        }
        Object& s = engine->createObject("sphere");
        // Another layer than the boxes' keeps the sphere out of the probe's query, which asks for
        // layer 0 only.
        s.layer = 8;
        s.transform().localPosition = {0, 1, 0};
        s.addComponent<SphereCollider>();
        body = &s.addComponent<Rigidbody>();
        sphere = &s;
        restart();
        // 20 steps of 0.02 s let the sphere drop from its start height and get rolling before
        // anything is timed.
        for (int i = 0; i < 20; ++i) world->physicsStep(*engine, kStep);
    }

    void restart() {
        sphere->transform().localPosition = {0, 1, 0};
        body->setVelocity({8, 0, 0});
    }

    void step() {
        // Checked before the step, so the sphere is put back while tiles still lie ahead: at speed
        // 8 it moves about 0.16 a step, and the floor ends near 299. The height test catches a
        // sphere that has left the floor.
        if (sphere->transform().localPosition.x > 290 || sphere->transform().localPosition.y < -20) restart();
        world->physicsStep(*engine, kStep);
    }
};

void BM_PhysicsStep200Boxes(benchmark::State& state) {
    Level level;
    size_t touching = 0;
    for (auto _ : state) {
        level.step();
        touching += level.world->stats().contacts;
    }
    // The sum is divided by the iterations: 300 contacts over 100 steps show as 3.
    state.counters["contacts"] = benchmark::Counter(double(touching), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep200Boxes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The growth probe: one ball query on the default layer, closest points included.
void BM_OverlapSphereProbe(benchmark::State& state) {
    Level level;
    for (auto _ : state) {
        Vec3 p = level.sphere->transform().position();
        auto found = level.world->overlapSphere(p, 1.5f, layerBit(0));
        float nearest = 1e9f;
        for (Collider* c : found) nearest = std::min(nearest, glm::length(c->closestPoint(p) - p));
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_OverlapSphereProbe)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The growing sphere: its radius changes every step while it rolls.
void BM_PhysicsStepGrowingSphere(benchmark::State& state) {
    Level level;
    int n = 0;
    for (auto _ : state) {
        // The scale runs from 1 to 2.9 in steps of 0.1 and falls back to 1 on every 21st step. It
        // is set before the step, so that step already works with the new size.
        level.sphere->transform().localScale = Vec3(1 + 0.1f * float(n++ % 20));
        level.step();
    }
}
BENCHMARK(BM_PhysicsStepGrowingSphere)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
