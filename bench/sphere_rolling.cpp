// Frame cost of the sphere rolling over 200 static boxes, whole frame (components, physics, null
// renderer) against the same world stepped by the physics world alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/game/core/SphereScene.h"

namespace {

using namespace sphere_test;
using Clock = std::chrono::steady_clock;

constexpr int kBoxes = 200;
constexpr float kBoxLength = 2;  // metres along x
constexpr float kStep = 0.02f;   // one physics step per frame
constexpr float kSpeed = 8;      // metres per second

struct Figures {
    double median = 0, p99 = 0;  // microseconds
};
Figures gFrame, gWorld;

std::unique_ptr<SphereScene> makeTrack() {
    auto scene = std::make_unique<SphereScene>(SceneOptions{.spherePosition = {1, 1.5f, 0}});
    SphereScene* s = scene.get();
    s->extra = [s](tovrel::Engine&) {
        for (int i = 0; i < kBoxes; ++i)
            s->addBox("Tile" + std::to_string(i), {kBoxLength * static_cast<float>(i), -0.5f - 0.02f * (i % 2), 0},
                      {kBoxLength, 1, 6});
    };
    s->start();
    s->body().setVelocity({kSpeed, 0, 0});
    s->sphere->lastVelocity = {kSpeed, 0, 0};
    return scene;
}

// Back to the start of the track before the sphere rolls off its end.
void keepOnTrack(SphereScene& s) {
    if (s.sphereObject->transform().position().x < kBoxLength * (kBoxes - 3)) return;
    s.body().setPosition({1, 1.5f, 0});
    s.body().setVelocity({kSpeed, 0, 0});
    s.sphere->lastVelocity = {kSpeed, 0, 0};
}

Figures summarise(std::vector<double>& us, benchmark::State& state) {
    Figures f;
    if (us.empty()) return f;
    std::sort(us.begin(), us.end());
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["median_us"] = f.median;
    state.counters["p99_us"] = f.p99;
    return f;
}

template <class Step>
Figures measure(benchmark::State& state, SphereScene& s, Step step) {
    for (int i = 0; i < 100; ++i) {  // settle onto the track
        step();
        keepOnTrack(s);
    }
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        keepOnTrack(s);
        const auto t0 = Clock::now();
        step();
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return summarise(us, state);
}

void BM_SphereRollingFrame(benchmark::State& state) {
    auto s = makeTrack();
    gFrame = measure(state, *s, [&] { s->frame(kStep); });
    state.counters["contacts"] = static_cast<double>(s->physics->stats().contacts);
}
BENCHMARK(BM_SphereRollingFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_PhysicsWorldOnly(benchmark::State& state) {
    auto s = makeTrack();
    gWorld = measure(state, *s, [&] { s->physics->physicsStep(*s->engine, kStep); });
}
BENCHMARK(BM_PhysicsWorldOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Reports the two runs above as ratios (whole frame / world alone).
void BM_FrameOverWorldRatio(benchmark::State& state) {
    const Figures frame = gFrame, world = gWorld;
    for (auto _ : state) {
    }
    if (world.median > 0) state.counters["median_ratio"] = frame.median / world.median;
    if (world.p99 > 0) state.counters["p99_ratio"] = frame.p99 / world.p99;
}
BENCHMARK(BM_FrameOverWorldRatio)->Iterations(1);

}  // namespace
