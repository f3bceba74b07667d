// The frame in which a level ends, with the preference store on disk as a player has it: the
// summary stores the result (and, for a new best, the run's recording) inside that frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/flow/GameSummary.h"
#include "game/persistence/GameRecorderAndPlayer.h"
#include "game/persistence/Saver.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kScene = "Level5";

struct TempStore {
    fs::path dir = fs::temp_directory_path() / ("tovrel-bench-level-end-" + std::to_string(::getpid()));
    TempStore() { fs::remove_all(dir); }
    ~TempStore() { fs::remove_all(dir); }
    fs::path file() const { return dir / "prefs.sqlite"; }
};

// The log file is open as in the game, so its per-sample lines cost what they cost a player.
struct TempLog {
    explicit TempLog(const TempStore& temp) {
        tovrel::log::setStderr(false);
        tovrel::log::setFile(temp.dir / "tovrel.log");
    }
    ~TempLog() { tovrel::log::setFile({}); }
};

double percentile(std::vector<double>& ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
}

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = ms.back();
}

std::optional<levelcheck::StoredSolution> solution(benchmark::State& state) {
    std::string error;
    auto s = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), kScene), error);
    if (!s) state.SkipWithError(error.c_str());
    return s;
}

// The stored run of a level, played to its goal; only the frame that ends it is timed. Each run
// is a new best (the stored one is taken away before it), so each stores its recording too.
void levelEndFrame(benchmark::State& state) {
    const auto s = solution(state);
    if (!s) return;
    TempStore temp;
    TempLog log(temp);
    tovrel::PreferenceStore::ScopedGlobal store(temp.file());
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        store.store().deleteKey(Saver::bestTimeKey(5));
        store.store().flush();
        levelcheck::LevelSession session(s->scene, s->seed);
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        session.addEvents(s->events);
        while (session.frames() + 1 < s->endFrame && !session.ended()) session.frame();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        session.frame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        if (!session.ended()) state.SkipWithError("the stored solution no longer ends in its frame");
        state.ResumeTiming();
    }
    report(state, ms);
}
BENCHMARK(levelEndFrame)->Name("LevelEndFrame/Level5")->Iterations(12)->Unit(benchmark::kMillisecond);

// showSummary alone for a new best run with a recording of the given length (3000 is the
// longest kept: five minutes).
void showSummaryNewBest(benchmark::State& state) {
    TempStore temp;
    TempLog log(temp);
    tovrel::PreferenceStore::ScopedGlobal store(temp.file());
    levelcheck::LevelSession session(kScene);
    std::string error;
    if (!session.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    session.frame();
    GameSummary* summary = nullptr;
    for (tovrel::Component* c : session.engine().dispatchList())
        if (auto* s = dynamic_cast<GameSummary*>(c)) summary = s;
    if (!summary) {
        state.SkipWithError("the level has no summary");
        return;
    }
    Recording recording;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const float t = 0.1f * static_cast<float>(i);
        recording.push_back({t, 2.0f * t, -t});
    }
    std::vector<double> ms, stored;
    float score = 1000.0f;
    for (auto _ : state) {
        score -= 0.5f;  // beats the best every time
        for (RecordedFrame& f : recording) f.x += 0.25f;  // another path each time, as a player's
        GameRecorderAndPlayer::currentRecording = recording;
        const auto t0 = Clock::now();
        summary->showSummary(5, true, score, true);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // The recording is written off the frame; how long until it is on disk is told apart.
        store.store().waitForBackground();
        stored.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    report(state, ms);
    if (!stored.empty()) state.counters["stored_median_ms"] = percentile(stored, 0.5);
}
BENCHMARK(showSummaryNewBest)->Name("ShowSummaryNewBest")->Arg(200)->Arg(3000)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
