// Main-thread CPU time of a windowed frame on a few shipped levels, played from their stored
// solutions in a real window with the GL backend (run it under Xvfb). The frame is split into the
// game's own work, the renderer's frame building and its submission to GL, and the swap, where the
// driver finishes the picture; heap allocations per steady frame are counted beside them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/Scenes.h"
#include "bench/support/AllocCounter.h"
#include "engine/backends/Backends.h"
#include "engine/math/Random.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/persistence/SharedState.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using namespace tovrel;

double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double wallMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Series {
    std::vector<double> v;
    double at(double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    }
};

// Frames of the start (loading, first uploads) left out of the steady figures, and the frames
// played in all: a software GL driver takes a tenth of a second or more for each.
constexpr std::uint64_t kWarmUpFrames = 120;
constexpr std::uint64_t kFrames = 480;

void windowedFrames(benchmark::State& state, levelcheck::StoredSolution s, std::string timeline) {
    log::setStderr(false);
    // One window for every level: the video system is not brought up and down between them.
    static Window window;
    std::string error;
    if (!window.isOpen() && !window.create(levelcheck::kScreenWidth, levelcheck::kScreenHeight, false, error)) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    Series frameCpu, gameCpu, build, submit, submitWall, swapCpu, swapWall, allocs;
    int maxDrawCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::registerEverythingOnce();
        Random::seed(s.seed);
        resetSharedState();
        auto engine = std::make_unique<Engine>();
        if (!installWindowedBackends(*engine, window, error, timeline)) {
            state.SkipWithError(error.c_str());
            return;
        }
        registerGameScenes(*engine);
        if (!engine->loadSceneNow(s.scene)) {
            state.SkipWithError("the scene does not load");
            return;
        }
        auto* renderer = engine->system<RenderSystem>();
        state.ResumeTiming();
        const bool trace = benchalloc::tracingWanted();
        for (std::uint64_t f = 0; f < std::min(s.endFrame, kFrames); ++f) {
            if (trace && f >= kWarmUpFrames) benchalloc::startTracing();
            const benchalloc::Span span;
            const double c0 = threadCpuMicros();
            engine->frame(levelcheck::kFrameSeconds);
            const double c1 = threadCpuMicros();
            const std::uint64_t frameAllocations = span.allocations();
            benchalloc::stopTracing();
            const double w1 = wallMicros();
            window.swap();
            const double c2 = threadCpuMicros();
            const double w2 = wallMicros();
            if (f < kWarmUpFrames) continue;
            const RenderTimings& t = renderer->timings();
            frameCpu.v.push_back(c1 - c0);
            gameCpu.v.push_back(std::max(0.0, c1 - c0 - t.buildMicros - t.submitMicros));
            build.v.push_back(t.buildMicros);
            submit.v.push_back(t.submitMicros);
            submitWall.v.push_back(t.submitWallMicros);
            swapCpu.v.push_back(c2 - c1);
            swapWall.v.push_back(w2 - w1);
            allocs.v.push_back(static_cast<double>(frameAllocations));
            maxDrawCalls = std::max(maxDrawCalls, renderer->stats().drawCalls);
        }
        if (trace) benchalloc::printTraces(stderr, ("windowed frames of " + s.scene).c_str());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["frame_cpu_median_us"] = frameCpu.at(0.5);
    state.counters["frame_cpu_p99_us"] = frameCpu.at(0.99);
    state.counters["game_median_us"] = gameCpu.at(0.5);
    state.counters["build_median_us"] = build.at(0.5);
    state.counters["build_p99_us"] = build.at(0.99);
    state.counters["submit_median_us"] = submit.at(0.5);
    state.counters["submit_p99_us"] = submit.at(0.99);
    state.counters["submit_wall_median_us"] = submitWall.at(0.5);
    state.counters["swap_cpu_median_us"] = swapCpu.at(0.5);
    state.counters["swap_wall_median_us"] = swapWall.at(0.5);
    double total = 0;
    for (double a : allocs.v) total += a;
    state.counters["allocs_per_frame"] = allocs.v.empty() ? 0 : total / static_cast<double>(allocs.v.size());
    state.counters["allocs_median"] = allocs.at(0.5);
    state.counters["draw_calls_max"] = maxDrawCalls;
}

// Two rolling levels and a zero-gravity one.
constexpr const char* kLevels[] = {"Level5", "Level20", "ZGLevel29"};

const bool registered = [] {
    const auto dir = levelcheck::solutionsDir();
    for (const char* scene : kLevels) {
        const auto file = levelcheck::timelinePath(dir, scene);
        std::string error;
        auto s = levelcheck::readSolution(file, error);
        if (!s) continue;
        benchmark::RegisterBenchmark((std::string("WindowedFrames/") + scene).c_str(), windowedFrames, *s,
                                     file.string())
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
