// Cost of durable store writes and of the game's heaviest Saver calls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/Saver.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;
using tovrel::PreferenceStore;

namespace {

// A fresh store file for one benchmark, removed afterwards.
struct TempStore {
    TestTempDir dir{"bench-store"};
    TempStore() { tovrel::log::setStderr(false); }  // recordings log a line per frame
    ~TempStore() { tovrel::log::setStderr(true); }
    fs::path file() const { return dir / "prefs.sqlite"; }
};

Recording makeRecording(std::size_t frames) {
    Recording r;
    for (std::size_t i = 0; i < frames; ++i) {
        float t = 0.1f * static_cast<float>(i);
        r.push_back({t, 2.0f * t, -t});
    }
    return r;
}

void BM_DurableWrite(benchmark::State& state) {
    TempStore temp;
    PreferenceStore store(temp.file());
    std::int32_t i = 0;
    for (auto _ : state) {
        store.setInt("menuopencount", ++i);
        benchmark::DoNotOptimize(store.flush());
    }
}
BENCHMARK(BM_DurableWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SaveLevelStats(benchmark::State& state) {
    TempStore temp;
    PreferenceStore::ScopedGlobal scope(temp.file());
    float score = 0.0f;
    for (auto _ : state) Saver::SaveLevelStats({-2, false, score += 1.0f});  // beats the best every time
}
BENCHMARK(BM_SaveLevelStats)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SaveRecording600(benchmark::State& state) {
    TempStore temp;
    PreferenceStore::ScopedGlobal scope(temp.file());
    const Recording recording = makeRecording(600);
    for (auto _ : state) Saver::saveHighScoreRecording(recording, 1);
}
BENCHMARK(BM_SaveRecording600)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a level's start pays for its ghost: 600 samples is a minute of run, 3000 the longest kept.
void BM_ReadRecording(benchmark::State& state) {
    TempStore temp;
    PreferenceStore::ScopedGlobal scope(temp.file());
    Saver::saveHighScoreRecording(makeRecording(static_cast<std::size_t>(state.range(0))), 1);
    for (auto _ : state) benchmark::DoNotOptimize(Saver::readHighScoreRecording(1));
}
BENCHMARK(BM_ReadRecording)->Arg(600)->Arg(3000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
