// CPU cost of handing a frame to the renderer: 300 boxes of one mesh, 8 trails and 500 particles on
// the null backend with its statistics on, which culls, batches and builds ribbons and billboards
// like the GL one; and the same frame of a headless run, which builds none of it.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>

#include "bench/support/AllocCounter.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

struct Level {
    Engine engine;
    NullRenderer* renderer = nullptr;
    Object* sphere = nullptr;
    float x = 0;

    explicit Level(bool statistics = true) {
        renderer = &engine.addSystem(std::make_unique<NullRenderer>());
        renderer->enableStatistics(statistics);
        engine.aliasSystem<RenderSystem>(*renderer);
        engine.resetScene("Bench");
        Object& cam = engine.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = {0, 3, -12};
        cam.addComponent<Camera>();
        auto box = Meshes::get("box");
        auto mat = std::make_shared<Material>("ground", Color(0.3f, 0.33f, 0.42f, 1));
        for (int i = 0; i < 300; ++i) {
            Object& b = engine.createObject("Tile");
            // A 25 x 12 floor, all of it in view, so every box is submitted.
            b.transform().localPosition = {static_cast<float>(i % 25) - 12, -0.25f, static_cast<float>(i / 25)};
            b.transform().localScale = {0.95f, 0.5f, 0.95f};
            auto& r = b.addComponent<MeshRenderer>();
            r.mesh = box;
            r.sharedMaterial = mat;
        }
        Object& s = engine.createObject("Sphere");
        sphere = &s;
        auto& ball = engine.createObject("Ball", &s).addComponent<MeshRenderer>();
        ball.mesh = Meshes::get("sphere");
        ball.material().setColor(Material::kEmissionColor, Color(0, 0.43f, 1, 1));
        engine.createObject("MainPointLight", &s).addComponent<PointLight>();
        for (int i = 0; i < 8; ++i) {
            Object& t = engine.createObject("Trail" + std::to_string(i), &s);
            t.transform().localPosition = {0, 0.1f * static_cast<float>(i), 0};
            auto& tr = t.addComponent<TrailRenderer>();
            tr.time = 0.6f;
            tr.minVertexDistance = 0.05f;
        }
        auto& dust = engine.createObject("ParticleSystem", &s).addComponent<ParticleSystem>();
        dust.simulationSpace = SimulationSpace::World;
        dust.playOnAwake = false;
        dust.startLifetime = 1e6f;
        dust.maxParticles = 500;
        dust.useColorOverLifetime = true;
        dust.colorOverLifetime = Gradient::twoColor(Color::white(), Color(0, 0.4f, 1, 0));
        dust.emit(500);
        // Long enough for every trail to carry its full length of points.
        for (int i = 0; i < 60; ++i) step();
    }
    void step() {
        x += 0.12f;
        sphere->transform().localPosition = {std::fmod(x, 16.0f) - 8, 0.5f, 0};
        engine.frame(1.0f / 60);
    }
};

// The renderer's own work for one frame (what a frame hands to the backend).
void BM_RenderSubmit(benchmark::State& state) {
    Level level;
    level.renderer->render(level.engine);
    const benchalloc::Span allocations;
    for (auto _ : state) {
        level.renderer->render(level.engine);
        benchmark::DoNotOptimize(level.renderer->lastFrame().instances.data());
    }
    state.counters["allocs_per_submit"] =
        static_cast<double>(allocations.allocations()) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const RenderStats& s = level.renderer->stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["particles"] = s.particles;
    state.counters["trailSegments"] = s.trailSegments;
}
BENCHMARK(BM_RenderSubmit)->Unit(benchmark::kMicrosecond);

// A whole frame of the same level: particle simulation, trail sampling and the render submit; with
// statistics (as a window builds it) and as a headless run has it.
void BM_FrameWithRenderer(benchmark::State& state) {
    Level level(state.range(0) != 0);
    for (auto _ : state) level.step();
    state.counters["drawCalls"] = level.renderer->stats().drawCalls;
}
BENCHMARK(BM_FrameWithRenderer)->ArgName("statistics")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
