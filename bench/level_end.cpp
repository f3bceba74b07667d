// The frame in which a level ends, with the preference store on disk as a player has it: the
// summary stores the result (and, for a new best, the run's recording) inside that frame.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

// The floor a new best is set beside: the same rows (the result's three keys and the recording's
// three per sample) written into a bare SQLite file of the store's own table and settings (WAL,
// synchronous FULL) in one transaction, committed.
class RawCommit {
public:
    explicit RawCommit(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", -1, &put_, nullptr);
    }
    ~RawCommit() {
        sqlite3_finalize(put_);
        sqlite3_close(db_);
    }
    // Milliseconds from the first write to the commit's return.
    double write(int level, float score, const Recording& recording) {
        const auto t0 = Clock::now();
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        put(Saver::bestTimeKey(level), score);
        put(Saver::completedKey(level), 1);
        put(Saver::failedAttemptsKey(level), 0);
        for (std::size_t i = 0; i < recording.size(); ++i) {
            put(Saver::recordingKey(level, "timestamp", i), recording[i].timeStamp);
            put(Saver::recordingKey(level, "x", i), recording[i].x);
            put(Saver::recordingKey(level, "y", i), recording[i].y);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

private:
    void put(const std::string& key, double value) {
        sqlite3_bind_text(put_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(put_, 2, value);
        sqlite3_step(put_);
        sqlite3_reset(put_);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
};

// showSummary alone for a new best run with a recording of the given length (3000 is the
// longest kept: five minutes): the result and the recording are on disk when it returns. Beside
// it, in turn, the raw commit of the same rows; raw_commit_ratio is showSummary's median over it.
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
    RawCommit raw(temp.dir / "raw.sqlite");
    std::vector<double> ms, rawMs;
    float score = 1000.0f;
    for (auto _ : state) {
        score -= 0.5f;  // beats the best every time
        for (RecordedFrame& f : recording) f.x += 0.25f;  // another path each time, as a player's
        GameRecorderAndPlayer::currentRecording = recording;
        const auto t0 = Clock::now();
        summary->showSummary(5, true, score, true);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        rawMs.push_back(raw.write(5, score, recording));
    }
    report(state, ms);
    if (ms.empty()) return;
    const double rawMedian = percentile(rawMs, 0.5);
    state.counters["raw_commit_median_ms"] = rawMedian;
    state.counters["raw_commit_ratio"] = rawMedian > 0 ? percentile(ms, 0.5) / rawMedian : 0;
}
BENCHMARK(showSummaryNewBest)->Name("ShowSummaryNewBest")->Arg(200)->Arg(3000)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
