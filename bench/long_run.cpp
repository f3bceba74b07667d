// Memory of a very long headless run: the tutorial left alone, so the sphere waits at its low
// ceiling while the clock, the recorder, the hint timer and the effects go on, for 400,000 frames
// (almost two hours of game time). Resident memory after the first ten seconds and at the end
// must be the same: every per-run buffer has a bound.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/services/Log.h"
#include "game/persistence/GameRecorderAndPlayer.h"
#include "tools/levelcheck/LevelSession.h"

namespace {

double rssMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// TOVREL_LONG_RUN_FRAMES shortens the run (for a quick look).
long runFrames() {
    const char* s = std::getenv("TOVREL_LONG_RUN_FRAMES");
    const long v = s ? std::atol(s) : 0;
    return v > 0 ? v : 400000;
}

void longRun(benchmark::State& state, const std::string& scene) {
    tovrel::log::setStderr(false);
    const long frames = runFrames();
    constexpr long kStartFrames = 600;
    for (auto _ : state) {
        levelcheck::LevelSession session(scene);
        std::string error;
        if (!session.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        double start = 0;
        for (long f = 0; f < frames; ++f) {
            session.frame();
            if (f + 1 == kStartFrames) start = rssMiB();
        }
        const double end = rssMiB();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["rss_start_MiB"] = start;
        state.counters["rss_end_MiB"] = end;
        state.counters["growth_bytes_per_kframe"] = (end - start) * 1024.0 * 1024.0 / static_cast<double>(frames - kStartFrames) * 1000.0;
        const auto& recording = GameRecorderAndPlayer::currentRecording;
        state.counters["recorded_samples"] = recording ? static_cast<double>(recording->size()) : 0.0;
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("LongRunMemory/Level0", longRun, std::string("Level0"))
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
