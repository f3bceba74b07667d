// An hour of game time in each endless mode, headless, played by a simple autopilot that reads
// the generator's tiles as a player reads the screen. A run that ends is started again through
// the summary's repeat button, as a player would. Reports the frame cost, memory and the counts of
// objects, bodies, trail points, particles and spawned blocks in the first and the last minute (they must stay
// flat), the real-time factor, and how the autopilot fared.
//
// TOVREL_SOAK_SECONDS shortens the hour (for a quick look); TOVREL_SOAK_TRACE prints the sphere
// twice a second and every tap; TOVREL_SOAK_TIMELINES=DIR writes each mode's first run as an input
// timeline there (that is how content/solutions/freeplay/ was made), TOVREL_SOAK_SEED plays
// another seed than 7.
//
// steadyAllocations: heap blocks per steady frame of each mode, played by its stored timeline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/freeplay/Bars.h"
#include "game/freeplay/ZGRiver.h"
#include "game/freeplay/ZGSwarm.h"
#include "game/freeplay/ZGTunnel.h"
#include "game/persistence/RunOutcome.h"
#include "tests/game/freeplay/RiverPilot.h"
#include "tests/game/freeplay/SwarmPilot.h"
#include "tools/levelcheck/FreeplayRun.h"
#include "tools/levelcheck/LevelSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using levelcheck::Tap;
using tovrel::Object;
using tovrel::Vec3;

constexpr int kFps = 60;

double soakSeconds() {
    const char* s = std::getenv("TOVREL_SOAK_SECONDS");
    const double v = s ? std::atof(s) : 0.0;
    return v > 0 ? v : 3600.0;
}

double rssMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the heap has handed out and not had back: what a leak grows, whatever the pages do.
double heapInUseMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

std::uint64_t soakSeed() {
    const char* s = std::getenv("TOVREL_SOAK_SEED");
    return s ? std::strtoull(s, nullptr, 10) : 7;
}

struct Counts {
    double objects = 0, bodies = 0, colliders = 0, trailPoints = 0, particles = 0;
};

void countTree(const Object& o, Counts& c) {
    c.objects += 1;
    for (auto* t : o.getComponents<tovrel::TrailRenderer>()) c.trailPoints += static_cast<double>(t->points().size());
    for (auto* p : o.getComponents<tovrel::ParticleSystem>()) c.particles += p->particleCount();
    for (const auto& ch : o.children()) countTree(*ch, c);
}

Counts countsOf(tovrel::Engine& engine) {
    Counts c;
    for (const auto& r : engine.scene().roots()) countTree(*r, c);
    if (auto* world = tovrel::PhysicsWorld::of(engine)) {
        const auto s = world->stats();
        c.bodies = static_cast<double>(s.bodies);
        c.colliders = static_cast<double>(s.colliders);
    }
    return c;
}

template <class T>
T* findComponent(tovrel::Engine& engine) {
    for (const auto& r : engine.scene().roots())
        if (T* t = r->getComponentInChildren<T>()) return t;
    return nullptr;
}

sphereControl* sphereOf(tovrel::Engine& engine) { return findComponent<sphereControl>(engine); }

// ---- autopilots: what a practised player does, one tap at a time ----

// Keep the sphere on the tunnel's midline a little ahead: pick the size whose lift brings it
// there (small sinks, middle floats, large rises).
Tap tunnelPilot(tovrel::Engine& engine, int) {
    ZGTunnel* tunnel = findComponent<ZGTunnel>(engine);
    sphereControl* s = sphereOf(engine);
    if (!tunnel || !s || !s->rigidbody()) return Tap::None;
    const Vec3 p = s->transform().position();
    const Vec3 v = s->rigidbody()->velocity();
    const float ahead = p.x + v.x * 0.9f;
    float mid = p.y;
    const auto& tiles = tunnel->liveTiles;
    for (size_t i = 0; i + 1 < tiles.size(); i += 2) {
        if (!tiles[i] || !tiles[i + 1]) continue;
        const auto& t = tiles[i]->transform();
        if (std::abs(ahead - t.position().x) <= t.localScale.x * 0.5f) {
            mid = 0.5f * (t.position().y + tiles[i + 1]->transform().position().y);
            break;
        }
    }
    const float wantedAccel = 0.9f * (mid - p.y) - 2.2f * v.y;
    const int want = std::clamp(2 + static_cast<int>(std::lround(wantedAccel / 3.9f)), 0, 4);
    if (s->isScalingUp() || s->isScalingDown()) return Tap::None;
    if (want > s->SLevel()) return Tap::Grow;
    if (want < s->SLevel()) return Tap::Shrink;
    return Tap::None;
}

// A big sphere climbs a tall step that stops a small one: grow before the tall steps, come back
// to the middle size on the flat; shrink and grow again when stuck against a step.
Tap barsPilot(tovrel::Engine& engine, int frame) {
    Bars* bars = findComponent<Bars>(engine);
    sphereControl* s = sphereOf(engine);
    if (!bars || !s || !s->rigidbody() || s->isScalingUp() || s->isScalingDown()) return Tap::None;
    const Vec3 p = s->transform().position();
    const Vec3 v = s->rigidbody()->velocity();
    static int stillSince = 0;
    if (glm::length(v) > 0.5f) stillSince = frame;
    if (frame - stillSince > 40) {
        stillSince = frame - 20;
        return s->SLevel() > 0 && (frame / 40) % 2 == 0 ? Tap::Shrink : Tap::Grow;
    }
    int want = 2;
    const auto& tiles = bars->liveTiles;
    for (size_t i = 0; i + 1 < tiles.size(); ++i) {
        if (!tiles[i] || !tiles[i + 1]) continue;
        const auto& a = tiles[i]->transform();
        const auto& b = tiles[i + 1]->transform();
        const Vec3 joint = a.position() + a.right() * (a.localScale.x * 0.5f);
        if (joint.x < p.x - 1.0f) continue;
        // Height of the next bar's top over this one's at the joint.
        const float step = glm::dot(b.position() - a.position(), a.up());
        const float time = (joint.x - p.x) / std::max(v.x, 1.0f);
        if (time < 1.2f) want = step > 1.3f ? 4 : step > 0.9f ? 3 : 2;
        break;
    }
    if (want > s->SLevel()) return Tap::Grow;
    if (want < s->SLevel()) return Tap::Shrink;
    return Tap::None;
}

// Ride the crest's back: stay big while the wave is gentle, change size against a fall.
Tap wavePilot(tovrel::Engine& engine, int) {
    sphereControl* s = sphereOf(engine);
    if (!s || !s->rigidbody() || s->isScalingUp() || s->isScalingDown()) return Tap::None;
    const Vec3 p = s->transform().position();
    const Vec3 v = s->rigidbody()->velocity();
    // Heading off an end of the floor: a growth's push sends it back up and in.
    if (std::abs(p.x + v.x * 0.5f) > 17.0f) return s->SLevel() < 4 ? Tap::Grow : Tap::Shrink;
    if (s->SLevel() > 2) return Tap::Shrink;
    return Tap::None;
}

// Swarm: take the size whose lift keeps the sphere clear of the blocks ahead the longest.
Tap swarmPilot(tovrel::Engine& engine, int) {
    ZGSwarm* swarm = findComponent<ZGSwarm>(engine);
    sphereControl* s = sphereOf(engine);
    if (!swarm || !s) return Tap::None;
    const int tap = freeplay_test::swarmPilot(*swarm, *s);
    return tap > 0 ? Tap::Grow : tap < 0 ? Tap::Shrink : Tap::None;
}

// River: tap each planned change in the frame nearest its moment, as the markers say. A new run
// (a new river) starts a new plan.
Tap riverPilot(tovrel::Engine& engine, int) {
    static const ZGRiver* flown = nullptr;
    static freeplay_test::RiverPilot pilot(1.0f / kFps);
    ZGRiver* river = findComponent<ZGRiver>(engine);
    if (!river) return Tap::None;
    if (river != flown) {
        flown = river;
        pilot = freeplay_test::RiverPilot(1.0f / kFps);
    }
    const int tap = pilot.tapFor(*river);
    return tap > 0 ? Tap::Grow : tap < 0 ? Tap::Shrink : Tap::None;
}

// Blocks a zero-gravity spawner keeps alive (none in the other modes).
double liveObstacles(tovrel::Engine& engine) {
    if (ZGSwarm* swarm = findComponent<ZGSwarm>(engine)) return static_cast<double>(swarm->liveObstacles().size());
    if (ZGRiver* river = findComponent<ZGRiver>(engine)) return static_cast<double>(river->liveObstacles().size());
    return 0;
}

// The first run's taps as an input timeline (`tovrel --input`), to watch the autopilot play.
void writeTimeline(const std::string& path, const std::vector<tovrel::ScriptedInput::Event>& events) {
    std::ofstream out(path);
    out << "{\"version\": 1, \"screen\": [" << levelcheck::kScreenWidth << ", " << levelcheck::kScreenHeight
        << "], \"events\": [";
    for (size_t i = 0; i < events.size(); ++i)
        out << (i ? ", " : "") << "{\"frame\": " << events[i].at << ", \"tap\": [" << events[i].pos.x << ", "
            << events[i].pos.y << "]}";
    out << "]}\n";
}

struct Window {
    std::vector<double> micros;
    Counts counts;
    double rss = 0;
};

void soak(benchmark::State& state, const std::string& scene, Tap (*pilot)(tovrel::Engine&, int)) {
    tovrel::log::setStderr(false);
    const auto frames = static_cast<int>(soakSeconds() * kFps);
    const int minute = std::min(60 * kFps, frames / 2);
    for (auto _ : state) {
        levelcheck::LevelSession session(scene, soakSeed());
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        tovrel::Engine& engine = session.engine();
        Window first, last;
        double firstObstacles = 0;
        int restarts = 0, lastTap = -1000;
        const bool trace = std::getenv("TOVREL_SOAK_TRACE") != nullptr;
        // Only when asked for: an hour-long first run's taps would be the soak's own growing memory.
        const char* timelineDir = std::getenv("TOVREL_SOAK_TIMELINES");
        const bool keepTimeline = timelineDir != nullptr;
        std::vector<tovrel::ScriptedInput::Event> timeline;
        double longestRun = 0, runStart = 0, bestScore = 0;
        // Memory every five minutes of play, printed as it goes: RSS is the system's count of the
        // process's pages, the heap what is allocated and not freed.
        const int sampleEvery = std::min(5 * 60 * kFps, std::max(1, frames / 12));
        double rssAtFiveMinutes = 0, rssMost = 0, heapAtFiveMinutes = 0, heapMost = 0;
        const auto wall0 = Clock::now();
        const std::clock_t cpu0 = std::clock();
        for (int f = 0; f < frames; ++f) {
            const Tap tap = f - lastTap >= 8 ? pilot(engine, f) : Tap::None;
            if (tap != Tap::None) {
                const auto event = levelcheck::tapEvent(tap, static_cast<int>(session.frames()) + 1);
                session.addEvents({event});
                if (restarts == 0 && keepTimeline) timeline.push_back(event);
                lastTap = f;
            }
            if (trace && tap != Tap::None) std::printf("  %.2f %s\n", f / double(kFps), tap == Tap::Grow ? "grow" : "shrink");
            const auto t0 = Clock::now();
            session.frame();
            if (trace && f % 30 == 0)
                if (auto st = session.sphere())
                    std::printf("%.1f p %.1f %.1f v %.1f %.1f size %d\n", f / double(kFps), st->position.x, st->position.y,
                                st->velocity.x, st->velocity.y, st->size);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (f < minute) first.micros.push_back(us);
            if (f >= frames - minute) last.micros.push_back(us);
            if (f == minute - 1) first = {std::move(first.micros), countsOf(engine), rssMiB()};
            if (f == minute - 1) firstObstacles = liveObstacles(engine);
            if ((f + 1) % sampleEvery == 0) {
                const double rss = rssMiB(), heap = heapInUseMiB();
                std::fprintf(stderr, "%s %6.1f min: rss %.2f MiB, heap in use %.2f MiB\n", scene.c_str(),
                             (f + 1) / double(kFps) / 60.0, rss, heap);
                if (f + 1 == sampleEvery) {
                    rssAtFiveMinutes = rss;
                    heapAtFiveMinutes = heap;
                }
                rssMost = std::max(rssMost, rss);
                heapMost = std::max(heapMost, heap);
            }
            bestScore = std::max(bestScore, double(RunOutcome::last().score));
            if (session.ended() && RunOutcome::last().frame + 30 < engine.frameCount()) {
                longestRun = std::max(longestRun, f / double(kFps) - runStart);
                runStart = f / double(kFps);
                ++restarts;
                if (auto* summary = findComponent<GameSummary>(engine)) summary->repeatLevel();
                RunOutcome::reset();
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        if (keepTimeline) writeTimeline(std::string(timelineDir) + "/" + scene + ".json", timeline);
        longestRun = std::max(longestRun, frames / double(kFps) - runStart);
        last.counts = countsOf(engine);
        const double lastObstacles = liveObstacles(engine);
        last.rss = rssMiB();
        auto pct = [](std::vector<double> v, double q) {
            if (v.empty()) return 0.0;
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
        };
        state.counters["first_median_us"] = pct(first.micros, 0.5);
        state.counters["first_p99_us"] = pct(first.micros, 0.99);
        state.counters["last_median_us"] = pct(last.micros, 0.5);
        state.counters["last_p99_us"] = pct(last.micros, 0.99);
        state.counters["first_rss_MiB"] = first.rss;
        state.counters["last_rss_MiB"] = last.rss;
        // Growth after the first sample: caches and pools have filled by then.
        state.counters["rss_growth_after_5min_MiB"] = rssMost - rssAtFiveMinutes;
        state.counters["heap_first_MiB"] = heapAtFiveMinutes;
        state.counters["heap_growth_after_5min_MiB"] = heapMost - heapAtFiveMinutes;
        state.counters["first_objects"] = first.counts.objects;
        state.counters["last_objects"] = last.counts.objects;
        state.counters["first_bodies"] = first.counts.bodies;
        state.counters["last_bodies"] = last.counts.bodies;
        state.counters["first_colliders"] = first.counts.colliders;
        state.counters["last_colliders"] = last.counts.colliders;
        state.counters["first_trail_points"] = first.counts.trailPoints;
        state.counters["last_trail_points"] = last.counts.trailPoints;
        state.counters["first_particles"] = first.counts.particles;
        state.counters["last_particles"] = last.counts.particles;
        // Game time over wall time, and over this process's processor time (the machine is shared).
        state.counters["realtime_factor"] = frames / double(kFps) / wall;
        state.counters["realtime_factor_cpu"] = frames / double(kFps) / cpu;
        state.counters["restarts"] = restarts;
        state.counters["longest_run_s"] = longestRun;
        state.counters["world_shift_x"] = engine.worldShiftTotal().x;
        state.counters["best_score"] = bestScore;
        state.counters["first_obstacles"] = firstObstacles;
        state.counters["last_obstacles"] = lastObstacles;
    }
}

// Heap blocks per steady frame of each mode, played live by its stored timeline (runs that end
// start again, as a player repeats them) for at least this many steady frames.
constexpr std::uint64_t kSteadyFrames = 20000;

void steadyAllocations(benchmark::State& state, const std::string& scene) {
    tovrel::log::setStderr(false);
    std::string error;
    auto timeline = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::freeplayDir(), scene), error);
    if (!timeline) {
        state.SkipWithError(error.c_str());
        return;
    }
    const bool trace = benchalloc::tracingWanted();
    for (auto _ : state) {
        // A first run of the process measures its sound clips and picks its haptics: not play.
        {
            levelcheck::FreeplayRun warm(*timeline);
            if (!warm.start(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            for (int f = 0; f < 600; ++f) warm.frame();
        }
        levelcheck::FreeplayRun run(*timeline);
        if (!run.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::uint64_t steady = 0, allocations = 0, most = 0;
        std::vector<double> micros;
        micros.reserve(kSteadyFrames + 1);
        while (steady < kSteadyFrames) {
            const std::size_t mark = benchalloc::traceMark();
            if (trace) benchalloc::startTracing();
            const benchalloc::Span span;
            const auto t0 = Clock::now();
            const bool counted = run.frame();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            const std::uint64_t made = span.allocations();
            benchalloc::stopTracing();
            if (!counted) {
                benchalloc::dropTracesAfter(mark);
                continue;
            }
            ++steady;
            allocations += made;
            most = std::max(most, made);
            micros.push_back(us);
        }
        if (trace) benchalloc::printTraces(stderr, ("steady frames of " + scene).c_str());
        std::sort(micros.begin(), micros.end());
        state.counters["steady_frames"] = static_cast<double>(steady);
        state.counters["runs"] = run.runs();
        state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(steady);
        state.counters["allocs_max"] = static_cast<double>(most);
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}

}  // namespace

BENCHMARK_CAPTURE(steadyAllocations, Bars, std::string("Bars"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steadyAllocations, Wave, std::string("Wave"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steadyAllocations, ZGTunnel, std::string("ZGTunnel"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steadyAllocations, ZGSwarm, std::string("ZGSwarm"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steadyAllocations, ZGRiver, std::string("ZGRiver"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(soak, Bars, std::string("Bars"), &barsPilot)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(soak, Wave, std::string("Wave"), &wavePilot)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(soak, ZGTunnel, std::string("ZGTunnel"), &tunnelPilot)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(soak, ZGSwarm, std::string("ZGSwarm"), &swarmPilot)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(soak, ZGRiver, std::string("ZGRiver"), &riverPilot)->Iterations(1)->Unit(benchmark::kSecond);
