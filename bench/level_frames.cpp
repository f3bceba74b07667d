// Frame cost and heap allocations of each shipped level over its stored solution, headless, with
// the game's own backends and components, next to the same world stepped by the physics world
// alone; and what a whole run costs against the game time it plays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double>& micros, double q) {
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    return micros[std::min(micros.size() - 1, static_cast<size_t>(q * static_cast<double>(micros.size())))];
}

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = micros.back();
}

// Starts the level; a benchmark whose level cannot start is skipped with the reason.
bool started(benchmark::State& state, levelcheck::LevelSession& session) {
    std::string error;
    if (session.start(error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// Frames before this are the level's first second: set-up, first contacts, caches filling.
constexpr std::uint64_t kWarmupFrames = 60;

struct FrameSamples {
    std::vector<double> micros;
    std::uint64_t allocations = 0;
    std::uint64_t mostAllocations = 0;  // in one frame

    void add(double us, std::uint64_t allocs) {
        micros.push_back(us);
        allocations += allocs;
        mostAllocations = std::max(mostAllocations, allocs);
    }
};

double total(const std::vector<double>& micros) {
    double sum = 0;
    for (double m : micros) sum += m;
    return sum;
}

// The steady frames of the stored run: after the first second, up to (not including) the frame
// in which the level ends; beside each, the time of the floor `timing` names inside it: the
// physics world's own steps, or Bullet's stepSimulation alone. Returns how many frames the run
// took to its end.
std::uint64_t playSteadyFrames(benchmark::State& state, const levelcheck::StoredSolution& s, FrameSamples& out,
                               tovrel::PhysicsWorld::StepTiming timing, FrameSamples& inFrameFloor) {
    levelcheck::LevelSession session(s.scene, s.seed);
    if (!started(state, session)) return 0;
    session.addEvents(s.events);
    tovrel::PhysicsWorld* world = tovrel::PhysicsWorld::of(session.engine());
    world->enableStepTiming(timing);
    const bool bulletFloor = timing == tovrel::PhysicsWorld::StepTiming::BulletSteps;
    auto floorSeconds = [&] { return bulletFloor ? world->bulletStepSeconds() : world->stepSeconds(); };
    const bool trace = benchalloc::tracingWanted();
    std::uint64_t f = 0;
    for (; f < s.endFrame && !session.ended(); ++f) {
        const double floorBefore = floorSeconds();
        const std::size_t mark = benchalloc::traceMark();
        if (trace && f >= kWarmupFrames) benchalloc::startTracing();
        const benchalloc::Span allocs;
        const auto t0 = Clock::now();
        session.frame();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        const std::uint64_t made = allocs.allocations();
        benchalloc::stopTracing();
        if (f >= kWarmupFrames && !session.ended()) {
            out.add(us, made);
            if (trace && made > 3) std::fprintf(stderr, "%s frame %lu: %lu allocations\n", s.scene.c_str(), f, made);
            inFrameFloor.add((floorSeconds() - floorBefore) * 1e6, 0);
        } else {
            benchalloc::dropTracesAfter(mark);
        }
    }
    if (trace) benchalloc::printTraces(stderr, ("steady frames of " + s.scene).c_str());
    if (!session.completed()) state.SkipWithError("the stored solution no longer completes the level");
    return f;
}

// The scene's bodies and colliders as they are after the first second, stepped by the physics
// world and nothing else, frame by frame as the engine steps it (a frame runs the fixed steps its
// time covers), for as many frames. Nothing the level's scripts move or spawn moves here: a
// still world, and a cache kept warm by the physics alone.
void stepIsolatedPhysicsFrames(benchmark::State& state, const levelcheck::StoredSolution& s, std::size_t frames,
                               FrameSamples& out) {
    levelcheck::LevelSession session(s.scene, s.seed);
    if (!started(state, session)) return;
    tovrel::Engine& engine = session.engine();
    tovrel::PhysicsWorld* world = tovrel::PhysicsWorld::of(engine);
    // Ordinary frames register every body and collider with the world and settle the first contacts.
    for (std::uint64_t f = 0; f < kWarmupFrames; ++f) session.frame();
    const float step = tovrel::Time::kDefaultPhysicsStep;
    float due = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const benchalloc::Span allocs;
        const auto t0 = Clock::now();
        for (due += levelcheck::kFrameSeconds; due >= step; due -= step) world->physicsStep(engine, step);
        out.add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count(), allocs.allocations());
    }
}

// The level's steady frames next to the floor they stand on. `bullet_ratio` sets the frame beside
// Bullet's own stepSimulation inside those very frames (the same bodies, contacts, moving and
// spawned objects), medians compared: everything of ours, the sync into Bullet and the write-back
// included, is above 1. `physics_world_ratio` sets it beside the physics world's whole steps
// (sync, Bullet, write-back, contact delivery), from a second play of the run in the same
// iteration, so each frame carries the clock reads of one floor only; `_total` the whole span's
// time. `isolated_ratio` sets it beside the world of the first second stepped alone, in turn
// within each iteration. median_us and the allocations are the first play's.
void levelFrames(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    using Timing = tovrel::PhysicsWorld::StepTiming;
    FrameSamples game, gameTimingWorld;
    FrameSamples physics;
    FrameSamples bullet;
    FrameSamples isolated;
    std::uint64_t runFrames = 0;
    for (auto _ : state) {
        const std::size_t before = game.micros.size();
        runFrames = playSteadyFrames(state, s, game, Timing::BulletSteps, bullet);
        playSteadyFrames(state, s, gameTimingWorld, Timing::WorldSteps, physics);
        stepIsolatedPhysicsFrames(state, s, game.micros.size() - before, isolated);
    }
    if (game.micros.empty() || physics.micros.empty() || isolated.micros.empty()) return;
    const double steady = static_cast<double>(game.micros.size());
    state.counters["frames"] = static_cast<double>(runFrames);
    state.counters["allocs/frame"] = static_cast<double>(game.allocations) / steady;
    state.counters["allocs_max"] = static_cast<double>(game.mostAllocations);
    state.counters["physics_allocs/frame"] = static_cast<double>(isolated.allocations) / steady;
    const double gameTotal = total(game.micros);
    state.counters["physics_world_ratio_total"] = total(gameTimingWorld.micros) / total(physics.micros);
    state.counters["bullet_ratio_total"] = gameTotal / total(bullet.micros);
    state.counters["isolated_ratio_total"] = gameTotal / total(isolated.micros);
    const double gameMedian = percentile(game.micros, 0.5);
    const double physicsMedian = percentile(physics.micros, 0.5);
    const double isolatedMedian = percentile(isolated.micros, 0.5);
    state.counters["median_us"] = gameMedian;
    state.counters["p99_us"] = percentile(game.micros, 0.99);
    state.counters["physics_median_us"] = physicsMedian;
    state.counters["physics_p99_us"] = percentile(physics.micros, 0.99);
    const double gameTimingWorldMedian = percentile(gameTimingWorld.micros, 0.5);
    state.counters["physics_world_ratio"] = physicsMedian > 0 ? gameTimingWorldMedian / physicsMedian : 0;
    const double bulletMedian = percentile(bullet.micros, 0.5);
    state.counters["bullet_median_us"] = bulletMedian;
    state.counters["bullet_ratio"] = bulletMedian > 0 ? gameMedian / bulletMedian : 0;
    state.counters["isolated_physics_median_us"] = isolatedMedian;
    state.counters["isolated_ratio"] = isolatedMedian > 0 ? gameMedian / isolatedMedian : 0;
}

// A whole stored-solution run as a player's run is: the scene loaded and set up, then every
// frame to the level's end. Game seconds per second of wall time.
void realTime(benchmark::State& state, levelcheck::StoredSolution s) {
    tovrel::log::setStderr(false);
    double wall = 0;
    double game = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        levelcheck::LevelSession session(s.scene, s.seed);
        if (!started(state, session)) break;
        session.addEvents(s.events);
        while (!session.ended() && session.frames() < s.endFrame) session.frame();
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        game += static_cast<double>(session.frames()) * levelcheck::kFrameSeconds;
    }
    if (wall > 0) state.counters["realtime_factor"] = game / wall;
}

// The busiest scripted level: the ball shower in the middle of its stored run, bursts falling and
// the sphere still on its way. One second of frames, and the same second of the same world stepped
// by the physics world alone.
constexpr const char* kShowerScene = "ZGLevel29";
constexpr float kShowerPeakSeconds = 12.0f;  // the run ends at about 25 s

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
            ->Iterations(3);
        benchmark::RegisterBenchmark(("RealTime/" + s->scene).c_str(), realTime, *s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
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
