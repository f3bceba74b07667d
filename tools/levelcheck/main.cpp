// tovrel_levelcheck: finds a timeline of taps that completes a level, headless, and stores it as
// content/solutions/NAME.json; or replays the stored ones, or traces one run.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <thread>

#include "engine/services/Log.h"
#include "tools/levelcheck/LevelSearch.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

using namespace levelcheck;

namespace {

struct Replay {
    bool ok = false;
    bool completed = false;
    float score = 0;
    std::uint64_t endFrame = 0;
};

Replay replay(const std::string& scene, std::uint64_t seed, std::vector<tovrel::ScriptedInput::Event> events,
              float maxSeconds, bool trace) {
    Replay r;
    LevelSession session(scene, seed);
    std::string error;
    if (!session.start(error)) {
        std::cerr << "tovrel_levelcheck: " << error << "\n";
        return r;
    }
    r.ok = true;
    session.addEvents(std::move(events));
    const int limit = static_cast<int>(maxSeconds / kFrameSeconds);
    for (int f = 1; f <= limit; ++f) {
        session.frame();
        if (trace && (f % kDecisionFrames == 1)) {
            if (auto s = session.sphere())
                std::cout << std::fixed << std::setprecision(2) << "frame " << f << " t " << (f - 1) * kFrameSeconds
                          << " pos " << s->position.x << " " << s->position.y << " " << s->position.z << " vel "
                          << s->velocity.x << " " << s->velocity.y << " size " << s->size << "\n";
        }
        if (session.ended()) {
            r.completed = session.completed();
            r.score = session.score();
            r.endFrame = session.frames();
            break;
        }
    }
    if (trace)
        std::cout << (r.endFrame ? (r.completed ? "completed" : "failed") : "not ended") << " at frame " << r.endFrame
                  << ", level time " << r.score << " s\n";
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Finds a timeline of taps that completes each named level and stores it."};
    std::vector<std::string> scenes;
    std::string outDir = solutionsDir().string();
    std::string traceFile;
    bool verify = false;
    SearchOptions o;
    o.workers = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    app.add_option("scenes", scenes, "Level scenes, e.g. Level1 ZGLevel4")->required();
    app.add_option("--out", outDir, "Folder of the solutions")->capture_default_str();
    app.add_option("--seed", o.seed, "Random seed of the runs")->capture_default_str();
    app.add_option("--beam", o.beamWidth, "Timelines kept per round")->capture_default_str()->check(CLI::Range(1, 1000));
    app.add_option("--workers", o.workers, "Processes evaluating side by side")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    app.add_option("--max-seconds", o.maxSeconds, "Longest run, game seconds")
        ->capture_default_str()
        ->check(CLI::Range(1.0f, 600.0f));
    app.add_option("--window", o.windowSeconds, "How far back a new tap may go, seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.1f, 30.0f));
    app.add_option("--rounds", o.maxRounds, "Most taps a solution may have")->capture_default_str()->check(CLI::Range(1, 500));
    app.add_option("--trace", traceFile, "Play this input file on the (single) scene and print the sphere's path");
    app.add_flag("--verify", verify, "Replay the stored solutions of the scenes instead of searching");
    CLI11_PARSE(app, argc, argv);
    tovrel::log::setStderr(false);

    if (!traceFile.empty()) {
        std::string error;
        auto events = tovrel::ScriptedInput::parseFile(traceFile, error);
        if (!events) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            return 2;
        }
        return replay(scenes.front(), o.seed, *events, o.maxSeconds, true).ok ? 0 : 1;
    }

    int failures = 0;
    for (const auto& scene : scenes) {
        if (verify) {
            std::string error;
            auto stored = readSolution(timelinePath(outDir, scene), error);
            if (!stored) {
                std::cerr << "tovrel_levelcheck: " << error << "\n";
                ++failures;
                continue;
            }
            Replay r = replay(scene, stored->seed, stored->events, o.maxSeconds, false);
            std::cout << scene << ": " << (r.completed ? "completes" : "does NOT complete") << " in " << r.score
                      << " s (stored " << stored->completionTime << " s)\n";
            if (!r.completed) ++failures;
            continue;
        }
        std::cout << scene << ": searching\n";
        o.scene = scene;
        auto found = search(o, std::cout);
        if (!found) {
            std::cout << scene << ": no completing timeline found\n";
            ++failures;
            continue;
        }
        // The stored file is what counts: replay it as the game reads it before keeping it.
        std::string error;
        if (!writeSolution(outDir, *found, error)) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            ++failures;
            continue;
        }
        auto stored = readSolution(timelinePath(outDir, scene), error);
        Replay r = stored ? replay(scene, stored->seed, stored->events, o.maxSeconds, false) : Replay{};
        if (!r.completed) {
            std::cerr << "tovrel_levelcheck: " << scene << ": the stored timeline does not replay to completion\n";
            ++failures;
            continue;
        }
        std::cout << scene << ": completes in " << found->completionTime << " s with " << found->taps.size()
                  << " taps; written to " << timelinePath(outDir, scene).string() << "\n";
    }
    return failures == 0 ? 0 : 1;
}
