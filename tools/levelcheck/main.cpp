// tovrel_levelcheck: finds a timeline of taps that completes a level, headless, measures how much
// room each tap leaves a person, and stores both as content/solutions/NAME.json (and outcomes/);
// or replays or re-measures the stored ones, traces one run, or writes the table of all levels.
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/services/Log.h"
#include "tools/levelcheck/LevelSearch.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Campaign.h"
#include "tools/levelcheck/Measures.h"
#include "tools/levelcheck/PlayedTimeline.h"
#include "tools/levelcheck/Softlocks.h"
#include "tools/levelcheck/Solution.h"

using namespace levelcheck;

namespace {

// One line in one write, so lines of levels searched side by side never mix.
void say(const std::string& line) {
    std::string l = line + "\n";
    const char* p = l.data();
    size_t left = l.size();
    // A write may take only part of the line, for example into a pipe, so the rest is sent from
    // where it stopped. An error gives up on the line without a report.
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// ok says that the level started, not that it was won. endFrame stays 0 when the time limit came
// before the end of the level, and score stays 0 with it.
struct Replay {
    bool ok = false;
    bool completed = false;
    float score = 0;
    std::uint64_t endFrame = 0;
};

// Plays one timeline from a fresh session, frame by frame, until the level ends or the time limit
// is used up. The events are handed over before the first frame, so a tap on frame 1 is still in
// time. Tracing only adds output; the result is gathered in the same way.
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
        // Prints on frame 1 and then once per kDecisionFrames frames. The line shows the state
        // after frame f beside the time at which that frame began, so frame 1 reads t 0.00.
        if (trace && (f % kDecisionFrames == 1)) {
            if (auto s = session.sphere())
                std::cout << std::fixed << std::setprecision(2) << "frame " << f << " t " << (f - 1) * kFrameSeconds
                          << " pos " << s->position.x << " " << s->position.y << " " << s->position.z << " vel "
                          << s->velocity.x << " " << s->velocity.y << " size " << s->size;
            if (auto g = session.goal()) std::cout << " goal " << g->x << " " << g->y;
            std::cout << "\n";
        }
        // Checked after the frame has run, so a level that ends on the last allowed frame still
        // counts as ended.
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

std::string fixed2(float v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << v;
    return s.str();
}

// Writes the solution, then replays the written file as the game reads it before calling it done.
bool store(const std::string& outDir, const Solution& found, float maxSeconds) {
    std::string error;
    if (!writeSolution(outDir, found, error)) {
        std::cerr << "tovrel_levelcheck: " << error << "\n";
        return false;
    }
    auto stored = readSolution(timelinePath(outDir, found.scene), error);
    // The seed and events come from the file, not from found, so anything lost in writing or
    // parsing shows up here. An unreadable file gives an empty Replay, whose completed is false,
    // and takes the same failure path.
    Replay r = stored ? replay(found.scene, stored->seed, stored->events, maxSeconds, false) : Replay{};
    if (!r.completed) {
        std::cerr << "tovrel_levelcheck: " << found.scene << ": the stored timeline does not replay to completion\n";
        return false;
    }
    say(found.scene + ": completes in " + fixed2(found.completionTime) + " s with " +
        std::to_string(found.taps.size()) + " taps, narrowest window " + fixed2(narrowestWindow(found.windows)) +
        " s, par " + fixed2(parTimeFor(found.completionTime)) + " s; written to " +
        timelinePath(outDir, found.scene).string());
    return true;
}

// One mode holds for the whole call of the tool; main picks it from the flags.
enum class Mode { Search, Verify, Measure, Tolerance, Blind };

// How a person plays it (--tolerance) and what blind play does (--blind).
struct PlayMeasures {
    ToleranceOptions tolerance;
    BlindOptions blind;
};

// One level's whole job; true when it went through.
bool runLevel(const std::string& scene, Mode mode, bool centre, SearchOptions o, const std::string& outDir,
              const PlayMeasures& p) {
    // The options arrive by value, so setting the scene here does not reach the next level's run.
    // Tolerance and Blind hand over to their own functions; Search and Measure end in store, which
    // replays what was written; Verify only reads and replays. The centre flag matters for
    // Tolerance and Measure alone.
    o.scene = scene;
    if (mode == Mode::Tolerance) return measureTolerance(o, outDir, p.tolerance, centre, say);
    if (mode == Mode::Blind) return measureBlind(o, outDir, p.blind, say);
    if (mode == Mode::Search) {
        say(scene + ": searching");
        auto found = search(o, say);
        if (!found) {
            say(scene + ": no completing timeline found");
            return false;
        }
        return store(outDir, *found, o.maxSeconds);
    }
    std::string error;
    if (mode == Mode::Verify) {
        auto stored = readSolution(timelinePath(outDir, scene), error);
        if (!stored) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            return false;
        }
        // The stored seed is used and not --seed, because the taps were recorded against that
        // seed's run.
        Replay r = replay(scene, stored->seed, stored->events, o.maxSeconds, false);
        say(scene + ": " + (r.completed ? "completes" : "does NOT complete") + " in " + fixed2(r.score) +
            " s (stored " + fixed2(stored->completionTime) + " s)");
        return r.completed;
    }
    // Measuring writes the outcome, so a timeline without one that fits it (played by hand, or kept
    // from an older layout) is measured as it is.
    auto timeline = readTimelineToMeasure(timelinePath(outDir, scene), o.seed, error);
    if (!timeline) {
        std::cerr << "tovrel_levelcheck: " << error << "\n";
        return false;
    }
    if (!timeline->outcomeSetAside.empty())
        say(scene + ": no outcome that fits the timeline (" + timeline->outcomeSetAside + "); measuring it afresh");
    // The windows have to be measured under the seed the timeline belongs to, which replaces the
    // command line's from here on.
    o.seed = timeline->seed;
    auto measured = measureSolution(o, timeline->taps, centre ? Centring::InWindow : Centring::Off, say);
    if (!measured) {
        say(scene + ": the stored timeline does NOT complete");
        return false;
    }
    return store(outDir, *measured, o.maxSeconds);
}

}  // namespace

// After parsing, the jobs are tried in a fixed order: level table, soft-lock search, trace, and
// then one mode for the named scenes. The first two of these can end the program before the later
// ones are looked at. The exit status is 2 for missing scenes or an unreadable trace file and 1
// for work that failed.
int main(int argc, char** argv) {
    CLI::App app{"Finds a timeline of taps that completes each named level, measures each tap's window and stores it."};
    std::vector<std::string> scenes;
    std::string outDir = solutionsDir().string();
    std::string traceFile;
    std::string tableFile;
    bool verify = false;
    bool measure = false;
    bool centre = false;
    int levelsAtOnce = 1;
    SearchOptions o;
    // hardware_concurrency may return 0 when the count is unknown, so the result is held between 1
    // and 4; --workers can go beyond that.
    o.workers = static_cast<int>(std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    app.add_option("scenes", scenes, "Level scenes, e.g. Level1 ZGLevel4");
    app.add_option("--out", outDir, "Folder of the solutions")->capture_default_str();
    app.add_option("--seed", o.seed, "Random seed of the runs")->capture_default_str();
    app.add_option("--beam", o.beamWidth, "Timelines kept per round")->capture_default_str()->check(CLI::Range(1, 1000));
    app.add_option("--workers", o.workers, "Processes evaluating side by side, all levels together")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    app.add_option("-j,--levels-at-once", levelsAtOnce, "Levels searched side by side (they share the workers)")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    app.add_option("--max-seconds", o.maxSeconds, "Longest run, game seconds")
        ->capture_default_str()
        ->check(CLI::Range(1.0f, 600.0f));
    app.add_option("--window", o.windowSeconds, "How far back a new tap may go, seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.1f, 30.0f));
    app.add_option("--stall", o.stallSeconds, "A run that gets no nearer the goal for this long is over, seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.5f, 60.0f));
    app.add_option("--rounds", o.maxRounds, "Most taps a solution may have")->capture_default_str()->check(CLI::Range(1, 500));
    app.add_option("--candidates", o.candidates, "Completing timelines whose windows are compared")
        ->capture_default_str()
        ->check(CLI::Range(1, 100));
    app.add_option("--slide", o.slideSeconds, "How far each way a tap is slid to measure its window, seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.05f, 30.0f));
    app.add_option("--trace", traceFile, "Play this input file on the (single) scene and print the sphere's path");
    app.add_flag("--verify", verify, "Replay the stored solutions of the scenes instead of searching");
    app.add_flag("--measure", measure, "Measure the tap windows of the stored solutions and store them");
    app.add_flag("--centre", centre,
                 "With --measure: first move each tap to the middle of the window it is in; with --tolerance: to the middle "
                 "of the room it has together with its neighbours");
    bool toleranceMode = false, judge = false, blindMode = false, sample = false;
    int trials = 0;
    PlayMeasures measures;
    app.add_flag("--tolerance", toleranceMode,
                 "Play the stored solutions with every tap off by a normal error (sd 60, 100, 150 ms) and keep the "
                 "success rates in solutions/measures/");
    app.add_flag("--judge", judge, "With --tolerance: the judging trials (other seeds, 1000 unless --trials)");
    app.add_option("--trials", trials, "With --tolerance: trials per spread (200, or 1000 with --judge)")
        ->check(CLI::Range(1, 100000));
    app.add_flag("--blind", blindMode, "Play each level blind (no tap, one tap, alternating, random streams) and keep the rates");
    app.add_flag("--sample", sample, "With --blind: the suite's sample (every 10th frame of one tap, 100 streams)");
    app.add_option("--table", tableFile, "Write the table of every numbered level from the stored data (e.g. docs/levels.md)");
    int softlocks = 0;
    app.add_option("--softlocks", softlocks,
                   "Play this many runs of each scene looking for soft-locks, and report them (with --table: also "
                   "in the table file's soft-lock section, replacing the rows of the scenes run)")
        ->check(CLI::Range(1, 100000));
    // The macro returns from main by itself on a bad option or on --help, so the code below sees
    // only values that passed their range checks.
    CLI11_PARSE(app, argc, argv);
    tovrel::log::setStderr(false);

    // The table is written before any scene is run, from what is already stored. Without scenes
    // that is the whole job; with --softlocks the same file is passed on afterwards to receive the
    // rows of that search.
    if (!tableFile.empty()) {
        std::string error;
        if (!writeLevelTable(tableFile, outDir, error)) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            return 1;
        }
        say("table written to " + tableFile);
        if (scenes.empty()) return 0;
    }
    if (scenes.empty()) {
        std::cerr << "tovrel_levelcheck: name at least one scene (or --table FILE)\n";
        return 2;
    }
    // Zero means the option was not given, since its range starts at 1. Only the seed and the
    // number of runs are taken over; the settle time and longest run keep the defaults of
    // SoftlockOptions.
    if (softlocks > 0) {
        SoftlockOptions so;
        so.seed = o.seed;
        so.runs = softlocks;
        return runSoftlocks(scenes, so, levelsAtOnce, tableFile);
    }
    if (!traceFile.empty()) {
        std::string error;
        auto events = tovrel::ScriptedInput::parseFile(traceFile, error);
        if (!events) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            return 2;
        }
        // Only the first scene is traced. The status tells whether the level could be started, so
        // a traced run that fails the level still returns 0.
        return replay(scenes.front(), o.seed, *events, o.maxSeconds, true).ok ? 0 : 1;
    }
    // When several flags are given the earliest in this chain wins: --tolerance with --verify
    // measures tolerance. Searching is what remains when none is set.
    const Mode mode = toleranceMode ? Mode::Tolerance
                      : blindMode   ? Mode::Blind
                      : verify      ? Mode::Verify
                      : measure     ? Mode::Measure
                                    : Mode::Search;
    measures.tolerance.set = judge ? TrialSet::Judging : TrialSet::Tuning;
    // An explicit --trials wins over both defaults: --judge alone gives 1000, --judge --trials 300
    // gives 300, and neither gives 200.
    measures.tolerance.trials = trials > 0 ? trials : judge ? 1000 : 200;
    if (sample) measures.blind = blindSample();

    // More slots than scenes would only thin out the workers: with -j 8 and three scenes this
    // becomes 3, and the division below shares the workers among three.
    levelsAtOnce = std::max(1, std::min<int>(levelsAtOnce, static_cast<int>(scenes.size())));
    // One level at a time needs no child processes, so the scenes run here in turn with all the
    // workers. A failed scene is counted and the rest still run.
    if (levelsAtOnce == 1) {
        int failures = 0;
        for (const auto& scene : scenes)
            if (!runLevel(scene, mode, centre, o, outDir, measures)) ++failures;
        return failures == 0 ? 0 : 1;
    }
    // Each level in a process of its own (the game's statics are per process); the workers are
    // shared out so the machine carries no more than --workers runs at a time.
    SearchOptions each = o;
    // Integer division can reach 0, as with 4 workers and 8 levels, and a level needs at least one
    // worker; 4 workers over 3 levels give 1 to each.
    each.workers = std::max(1, o.workers / levelsAtOnce);
    std::map<pid_t, std::string> running;
    int failures = 0;
    // Blocks until some child ends, whichever it is, and frees its slot. False means wait had
    // nothing to return, which is what stops the loops that call it from spinning.
    auto reap = [&] {
        int status = 0;
        pid_t pid = ::wait(&status);
        if (pid <= 0) return false;
        // A child killed by a signal has no exit status, so a crash is tested for first and counts
        // as a failure like a nonzero status.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            say(running[pid] + ": FAILED");
            ++failures;
        }
        running.erase(pid);
        return true;
    };
    for (const auto& scene : scenes) {
        while (static_cast<int>(running.size()) >= levelsAtOnce && reap()) {
        }
        // A fork copies the stream's unwritten buffer too, and the child could then print the same
        // text again.
        std::cout.flush();
        pid_t pid = ::fork();
        // The child leaves here and does not go on to fork further scenes. _exit skips the exit
        // handlers and static destructors inherited from the parent; lines from say are already
        // out, as they go straight to write.
        if (pid == 0) _exit(runLevel(scene, mode, centre, each, outDir, measures) ? 0 : 1);
        // If no process can be made, the level is done in this one instead of being skipped, while
        // the children already started carry on.
        if (pid < 0) {
            if (!runLevel(scene, mode, centre, each, outDir, measures)) ++failures;
            continue;
        }
        running[pid] = scene;
    }
    // All scenes have been handed out by now; the remaining children must be collected before
    // failures is final.
    while (!running.empty() && reap()) {
    }
    return failures == 0 ? 0 : 1;
}
