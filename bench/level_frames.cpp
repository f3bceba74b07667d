// Frame cost of each shipped level over its whole stored solution, headless, with the game's own
// backends and components; and the same world stepped by the physics world alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using Clock = std::chrono::steady_clock;

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// Starts the level; a benchmark whose level cannot start is skipped with the reason.
bool started(benchmark::State& state, levelcheck::LevelSession& session) {
    std::string error;
    if (session.start(error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// Whole solution runs; every frame timed on its own. Scene loading is left out.
void levelFrames(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session(s.scene, s.seed);
        if (!started(state, session)) break;
        session.addEvents(s.events);
        state.ResumeTiming();
        for (std::uint64_t f = 0; f < s.endFrame; ++f) {
            auto t0 = Clock::now();
            session.frame();
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        frames += s.endFrame;
        state.PauseTiming();
        if (!session.completed()) state.SkipWithError("the stored solution no longer completes the level");
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    reportPercentiles(state, micros);
}

// The same scene's bodies and colliders, stepped by the physics world and nothing else, for as
// many steps as the solution's run takes.
void physicsOnly(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    const float step = tovrel::Time::kDefaultPhysicsStep;
    const auto steps = static_cast<std::uint64_t>(static_cast<double>(s.endFrame) * levelcheck::kFrameSeconds / step);
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session(s.scene, s.seed);
        if (!started(state, session)) break;
        tovrel::Engine& engine = session.engine();
        tovrel::PhysicsWorld* world = tovrel::PhysicsWorld::of(engine);
        // One ordinary frame registers every body and collider with the world.
        session.frame();
        state.ResumeTiming();
        for (std::uint64_t i = 0; i < steps; ++i) {
            auto t0 = Clock::now();
            world->physicsStep(engine, step);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    reportPercentiles(state, micros);
}

// The busiest scripted level: the ball shower just before its goal drops in, with every red ball
// of the run alive. One second of frames, and the same second of the same world stepped by the
// physics world alone.
constexpr const char* kShowerScene = "ZGLevel29";
constexpr float kShowerPeakSeconds = 44.4f;  // the last red balls are out, the goal is not yet

// Frames and physics steps differ in length; what one second of game time costs compares them.
void reportGameSecond(benchmark::State& state, const std::vector<double>& micros) {
    if (state.iterations() == 0) return;
    double total = 0;
    for (double m : micros) total += m;
    state.counters["ms_per_game_second"] = total / 1000.0 / static_cast<double>(state.iterations());
}

bool startedAtShowerPeak(benchmark::State& state, levelcheck::LevelSession& session,
                         const levelcheck::StoredSolution& s) {
    if (!started(state, session)) return false;
    session.addEvents(s.events);
    const auto frames = static_cast<int>(kShowerPeakSeconds / levelcheck::kFrameSeconds);
    for (int f = 0; f < frames; ++f) session.frame();
    state.counters["balls"] = static_cast<double>(session.engine().findAllWithTag("RedTag").size());
    return true;
}

void showerFrames(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session(s.scene, s.seed);
        if (!startedAtShowerPeak(state, session, s)) break;
        state.ResumeTiming();
        for (int f = 0; f < 60; ++f) {
            auto t0 = Clock::now();
            session.frame();
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    reportPercentiles(state, micros);
    reportGameSecond(state, micros);
}

void showerPhysicsOnly(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    std::vector<double> micros;
    const float step = tovrel::Time::kDefaultPhysicsStep;
    for (auto _ : state) {
        state.PauseTiming();
        levelcheck::LevelSession session(s.scene, s.seed);
        if (!startedAtShowerPeak(state, session, s)) break;
        tovrel::Engine& engine = session.engine();
        tovrel::PhysicsWorld* world = tovrel::PhysicsWorld::of(engine);
        state.ResumeTiming();
        for (int i = 0; i < static_cast<int>(1.0f / step); ++i) {
            auto t0 = Clock::now();
            world->physicsStep(engine, step);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    reportPercentiles(state, micros);
    reportGameSecond(state, micros);
}

const bool registered = [] {
    for (const auto& file : levelcheck::listSolutions(levelcheck::solutionsDir())) {
        std::string error;
        auto s = levelcheck::readSolution(file, error);
        if (!s) continue;
        benchmark::RegisterBenchmark(("LevelFrames/" + s->scene).c_str(), levelFrames, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("PhysicsOnly/" + s->scene).c_str(), physicsOnly, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        if (s->scene == kShowerScene) {
            benchmark::RegisterBenchmark("ShowerPeakFrames/ZGLevel29", showerFrames, *s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            benchmark::RegisterBenchmark("ShowerPeakPhysicsOnly/ZGLevel29", showerPhysicsOnly, *s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    return true;
}();

}  // namespace
