// The menu left open for an hour of game time, headless: object count, memory and frame cost of
// the first and the last minute side by side, and where the background sphere is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/NullAudio.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/ShippedContent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"
#include "game/menu/MenuScript.h"
#include "game/persistence/SharedState.h"

namespace {

using Clock = std::chrono::steady_clock;
// One minute at the fixed 1/60 s step menuHour passes to engine.frame: 60 x 60 = 3600 frames,
// however long they take on the wall clock.
constexpr int kFramesPerMinute = 3600;

// Resident memory in kB as the kernel reports it, or 0 when the file or its VmRSS line cannot be
// read.
long residentKb() {
    std::ifstream in("/proc/self/status");
    // substr(6) drops the label "VmRSS:"; stol then skips the blanks before the number and stops
    // at the unit after it.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Counts the object itself plus its whole subtree, so a leaf gives 1.
size_t countObjects(const tovrel::Object& o) {
    size_t n = 1;
    for (auto& c : o.children()) n += countObjects(*c);
    return n;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 3600 samples give index 1800.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void menuHour(benchmark::State& state) {
    tovrel::log::setStderr(false);
    registerAllComponents();
    const int minutes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        resetSharedState();
        // Declared before the engine, so it is destroyed after it and is still there while the
        // engine is torn down.
        tovrel::PreferenceStore::ScopedGlobal store;
        tovrel::Engine engine;
        auto& input = engine.addSystem(std::make_unique<tovrel::ScriptedInput>(1280, 720));
        engine.aliasSystem<tovrel::Input>(input);
        engine.addSystem(std::make_unique<tovrel::PhysicsWorld>());
        auto& audio = engine.addSystem(std::make_unique<tovrel::NullAudio>());
        engine.aliasSystem<tovrel::AudioSystem>(audio);
        engine.addSystem(std::make_unique<tovrel::UiSystem>());
        auto& renderer = engine.addSystem(std::make_unique<tovrel::NullRenderer>());
        renderer.setViewportSize(1280, 720);
        engine.aliasSystem<tovrel::RenderSystem>(renderer);
        tovrel::registerShippedScenesLazily(engine);
        if (!engine.loadSceneNow("GoodMenu")) {
            state.SkipWithError("the menu scene does not load");
            // SkipWithError does not leave the function by itself; without this return the frames
            // below would run with no menu loaded.
            return;
        }
        std::vector<double> first, last;
        size_t objectsFirst = 0, objectsLast = 0, objectsMax = 0;
        long rssFirst = 0, rssLast = 0;
        // Minutes count from 0, and minute 0 is left out of the samples as warm-up. With 60
        // minutes, `first` holds minute 1 and `last` minute 59; the two differ only from 3 minutes
        // up.
        for (int minute = 0; minute < minutes; ++minute) {
            std::vector<double>& micros = minute == 1 ? first : last;
            if (minute == minutes - 1 || minute == 1) micros.clear();
            for (int f = 0; f < kFramesPerMinute; ++f) {
                auto t0 = Clock::now();
                engine.frame(1.0f / 60.0f);
                if (minute == 1 || minute == minutes - 1)
                    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            // Counted after the minute's frames, outside their timing, so a peak that comes and
            // goes within a minute does not show in objects_max.
            size_t objects = 0;
            for (auto& r : engine.scene().roots()) objects += countObjects(*r);
            objectsMax = std::max(objectsMax, objects);
            if (minute == 1) {
                objectsFirst = objects;
                rssFirst = residentKb();
            }
            // Overwritten every minute, so after the loop these hold the final one.
            objectsLast = objects;
            rssLast = residentKb();
        }
        tovrel::Object* sphere = engine.findPath("Sphere");
        const tovrel::Vec3 p = sphere->transform().position();
        // The sphere's place on the 1280 x 720 viewport, which tells whether it is still in view.
        const tovrel::Vec3 s = tovrel::Camera::main(engine)->worldToScreenPoint(p);
        state.counters["objects_min2"] = static_cast<double>(objectsFirst);
        state.counters["objects_last"] = static_cast<double>(objectsLast);
        state.counters["objects_max"] = static_cast<double>(objectsMax);
        state.counters["rss_kb_min2"] = static_cast<double>(rssFirst);
        state.counters["rss_kb_last"] = static_cast<double>(rssLast);
        state.counters["frame_us_min2"] = median(first);
        state.counters["frame_us_last"] = median(last);
        state.counters["sphere_x"] = p.x;
        state.counters["sphere_y"] = p.y;
        state.counters["speed"] = glm::length(sphere->getComponent<tovrel::Rigidbody>()->velocity());
        state.counters["screen_x"] = s.x;
        state.counters["screen_y"] = s.y;
        state.counters["shifted_x"] = engine.worldShiftTotal().x;
        state.counters["shifted_y"] = engine.worldShiftTotal().y;
    }
}

}  // namespace

// The argument is in minutes: 60 x 3600 = 216,000 frames in the single iteration.
BENCHMARK(menuHour)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);
