// What the UI costs a frame on the game's screens (the HUD in play, the pause panel, the summary
// and the menu): the UI system's own work (layout, touches, hover, keys, and
// with drawing on, the overlay quads) next to the whole frame of the same screen, in one run, and
// the heap allocations of the UI's work. "drawn" is a window's frame; "headless" draws nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiSystem.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

using Clock = std::chrono::steady_clock;
using Event = tovrel::ScriptedInput::Event;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Event keyAt(const char* key, int frame) {
    Event e;
    e.when = Event::When::Frame;
    e.at = frame;
    e.kind = Event::Kind::Key;
    e.key = key;
    return e;
}

struct Screen {
    const char* name;
    std::string scene;
    std::vector<Event> events;
    int frames;  // played before measuring: the screen is up and still
};

std::vector<Event> solutionEvents(const std::string& scene) {
    std::string error;
    auto s = levelcheck::readSolution(levelcheck::solutionsDir() / (scene + ".json"), error);
    return s ? s->events : std::vector<Event>{};
}

std::vector<Screen> screens() {
    return {
        {"Hud", "Level1", {}, 300},
        {"Pause", "Level1", {keyAt("escape", 200)}, 260},
        {"Summary", "Level3", solutionEvents("Level3"), 800},
        {"Menu", "GoodMenu", {}, 120},
    };
}

constexpr int kSamples = 600;

void uiFrames(benchmark::State& state, const Screen& screen, bool drawn) {
    levelcheck::registerEverythingOnce();
    std::vector<double> ui, whole;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        levelcheck::LevelSession session(screen.scene);
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        session.addEvents(screen.events);
        tovrel::Engine& engine = session.engine();
        auto* renderer = dynamic_cast<tovrel::NullRenderer*>(engine.system<tovrel::RenderSystem>());
        auto* uiSystem = engine.system<tovrel::UiSystem>();
        if (!renderer || !uiSystem) {
            state.SkipWithError("no UI or renderer");
            return;
        }
        renderer->enableStatistics(drawn);
        for (int f = 0; f < screen.frames; ++f) session.frame();
        // The UI's work alone, frame after frame on the still screen; the renderer takes the
        // quads (untimed) so they do not pile up.
        for (int i = 0; i < kSamples; ++i) {
            const benchalloc::Span allocs;
            const auto t0 = Clock::now();
            uiSystem->beginFrame(engine);
            uiSystem->render(engine);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            // Read before the sample is stored: the samples' own list grows.
            allocations += allocs.allocations();
            ui.push_back(us);
            renderer->render(engine);
        }
        // The whole frame of the same screen.
        for (int i = 0; i < kSamples; ++i) {
            const auto t0 = Clock::now();
            session.frame();
            whole.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    const double uiMedian = median(ui), wholeMedian = median(whole);
    state.counters["ui_us"] = uiMedian;
    state.counters["frame_us"] = wholeMedian;
    state.counters["ui_share"] = wholeMedian > 0 ? uiMedian / wholeMedian : 0;
    state.counters["ui_allocs_per_frame"] =
        ui.empty() ? 0 : static_cast<double>(allocations) / static_cast<double>(ui.size());
}

const bool registered = [] {
    for (const Screen& s : screens())
        for (bool drawn : {true, false})
            benchmark::RegisterBenchmark((std::string("UiFrames/") + s.name + (drawn ? "/drawn" : "/headless")).c_str(),
                                         [s, drawn](benchmark::State& st) { uiFrames(st, s, drawn); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
    return true;
}();

}  // namespace
