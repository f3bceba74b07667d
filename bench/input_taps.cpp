// Playing timelines of taps on every frame: the cost of a run must grow with its taps, not with
// their square (a backlog scanned every frame did that: 40,000 taps took over five seconds).
// By frame, two fingers in turn; by game time, one finger on every frame, the pressing case.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Engine.h"

namespace {

using tovrel::ScriptedInput;

void play(benchmark::State& state, bool byTime) {
    const int taps = static_cast<int>(state.range(0));
    std::uint64_t scanned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tovrel::Engine engine;
        auto& input = engine.addSystem(std::make_unique<ScriptedInput>(1280, 720));
        engine.aliasSystem<tovrel::Input>(input);
        std::vector<ScriptedInput::Event> events;
        for (int i = 1; i <= taps; ++i) {
            ScriptedInput::Event e;
            e.when = byTime ? ScriptedInput::Event::When::Time : ScriptedInput::Event::When::Frame;
            e.at = byTime ? (i - 1) * 0.02 : i;
            e.id = byTime ? 1 : 1 + i % 2;
            e.pos = {static_cast<float>(i % 1280), 100};
            events.push_back(e);
        }
        input.addEvents(std::move(events));
        state.ResumeTiming();
        for (int f = 0; f < taps + 2; ++f) engine.frame(0.02f);
        scanned = input.eventsScanned();
    }
    state.counters["scanned_per_tap"] = static_cast<double>(scanned) / taps;
    state.SetItemsProcessed(state.iterations() * taps);
}

void BM_TapsByFrame(benchmark::State& state) { play(state, false); }
void BM_TapsByTimeOneFinger(benchmark::State& state) { play(state, true); }

}  // namespace

BENCHMARK(BM_TapsByFrame)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapsByTimeOneFinger)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
