// Cost of the mesh deformers: one bend or blend of a 10,000-vertex mesh (what each physics step or
// frame pays), and whole frames of a decorated scene next to the same scene without its decoration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/effects/CurveShapeDeformer.h"
#include "game/effects/SimpleBlendShape.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using Clock = std::chrono::steady_clock;

// 100 segments round, 99 bands high: 100 x 101 side vertices plus the caps, about 10,000.
std::shared_ptr<tovrel::Mesh> bigColumn() { return tovrel::Mesh::cylinder(99, 99); }

void BM_BendStep(benchmark::State& state) {
    tovrel::log::setStderr(false);
    tovrel::Engine engine;
    engine.resetScene("Bench");
    tovrel::Object& o = engine.createObject("Column");
    o.addComponent<tovrel::MeshRenderer>().mesh = bigColumn();
    auto& bend = o.addComponent<CurveShapeDeformer>();
    bend.RecalculateNormals = state.range(0) != 0;
    engine.frame(0.02f);
    for (auto _ : state) {
        bend.Multiplier += 1e-4f;
        bend.deform();
    }
    state.counters["vertices"] = static_cast<double>(o.getComponent<tovrel::MeshRenderer>()->mesh->vertexCount());
}
BENCHMARK(BM_BendStep)->Arg(0)->Arg(1)->ArgName("normals");

void BM_BlendFrame(benchmark::State& state) {
    tovrel::log::setStderr(false);
    tovrel::Engine engine;
    engine.resetScene("Bench");
    tovrel::Object& target = engine.createObject("Target");
    target.addComponent<tovrel::MeshRenderer>().mesh = bigColumn();
    tovrel::Object& o = engine.createObject("Column");
    o.addComponent<tovrel::MeshRenderer>().mesh = bigColumn();
    auto& blend = o.addComponent<SimpleBlendShape>();
    blend.targetMeshObject.reset(&target);
    engine.frame(0.02f);
    for (auto _ : state) {
        blend.Weight = blend.Weight > 0.9f ? 0.0f : blend.Weight + 0.01f;
        blend.blend();
    }
}
BENCHMARK(BM_BlendFrame);

// Times `frames` frames of a started session, one by one, into `micros`.
void timeFrames(levelcheck::LevelSession& session, std::uint64_t frames, std::vector<double>& micros) {
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        session.frame();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
}

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// The stored solution of a decorated scene, every frame timed; `strip` removes the decoration
// first, so the two runs differ only by the deformers.
void decoratedFrames(benchmark::State& state, levelcheck::StoredSolution s, bool strip) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session(s.scene, s.seed);
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        if (strip)
            if (tovrel::Object* deco = session.engine().findRoot("Decoration")) deco->setActive(false);
        session.addEvents(s.events);
        state.ResumeTiming();
        timeFrames(session, s.endFrame, micros);
    }
    reportPercentiles(state, micros);
}

// A minute of the menu, whose every track tile carries bent reeds; `strip` hides them on the
// template before any tile is copied.
void menuFrames(benchmark::State& state, bool strip) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session("GoodMenu", 1);
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        if (strip)
            if (tovrel::Object* reeds = session.engine().findPath("tile/Reeds")) reeds->setActive(false);
        state.ResumeTiming();
        timeFrames(session, 3600, micros);
    }
    reportPercentiles(state, micros);
}
BENCHMARK_CAPTURE(menuFrames, Decorated, false)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(menuFrames, Undecorated, true)->Iterations(2)->Unit(benchmark::kMillisecond);

const bool registered = [] {
    for (const char* scene : {"Level2", "Level12"}) {
        std::string error;
        auto s = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), scene), error);
        if (!s) continue;
        benchmark::RegisterBenchmark((std::string("Decorated/") + scene).c_str(), decoratedFrames, *s, false)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Undecorated/") + scene).c_str(), decoratedFrames, *s, true)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
