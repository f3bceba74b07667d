/*
 * Finds a tap timeline that completes a level and measures how much room its taps have. search()
 * grows a beam of timelines by one tap per round, has evaluateAll() play them, and stops after the
 * first round with a completing run. The completing timelines are compared by their narrowest
 * window, and the winner goes through measureSolution(), which centres its taps. Judgements rest
 * on evaluate(), a headless run from the level's start. Timelines count in decisions while
 * searching and in frames when played.
 */
#include "tools/levelcheck/LevelSearch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "engine/services/Log.h"
#include "tools/levelcheck/Centring.h"

namespace levelcheck {

namespace {

// Rounds to the nearest frame, since 1/60 is not exact in a float and truncating could lose one:
// 2.5 s gives 150.
int framesOf(float seconds) { return static_cast<int>(std::lround(seconds / kFrameSeconds)); }

std::vector<tovrel::ScriptedInput::Event> eventsOf(const FrameTimeline& taps) {
    std::vector<tovrel::ScriptedInput::Event> out;
    for (auto& [f, tap] : taps) out.push_back(tapEvent(tap, f));
    return out;
}

// Decision 0 falls on frame 1 and decision 5 on frame 31, as played frames count from 1.
FrameTimeline framesOfDecisions(const Timeline& taps) {
    FrameTimeline out;
    for (auto& [d, tap] : taps) out.emplace_back(frameOfDecision(d), tap);
    return out;
}

}  // namespace

// Evaluates candidates in `workers` child processes; each writes its results into a pipe. Forking
// gives every worker the same clean start, since no engine is alive in the parent.
std::vector<RunStats> evaluateAll(const SearchOptions& o, const std::vector<FrameTimeline>& candidates) {
    std::vector<RunStats> results(candidates.size());
    // No more workers than candidates. An empty list still gives 1, so it takes the in-process
    // path and returns an empty result.
    const int workers = std::max(1, std::min<int>(o.workers, static_cast<int>(candidates.size())));
    if (workers == 1) {
        for (size_t i = 0; i < candidates.size(); ++i) results[i] = evaluate(o, candidates[i]);
        return results;
    }
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
    };
    std::vector<Worker> pool;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) break;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Worker w takes every `workers`-th candidate from w on: with 3 workers, worker 1
            // plays 1, 4, 7. The parent reads in the same stride, so no index has to be sent; the
            // two loops must stay alike.
            for (size_t i = static_cast<size_t>(w); i < candidates.size(); i += static_cast<size_t>(workers)) {
                RunStats r = evaluate(o, candidates[i]);
                // The raw bytes can cross the pipe because RunStats holds plain values only and
                // the forked child shares its layout. A pointer or string member would break this.
                const char* p = reinterpret_cast<const char*>(&r);
                size_t left = sizeof r;
                while (left > 0) {
                    ssize_t n = write(fds[1], p, left);
                    if (n <= 0) _exit(1);
                    p += n;
                    left -= static_cast<size_t>(n);
                }
            }
            close(fds[1]);
            // _exit skips the exit handlers and stdio buffers inherited from the parent, which
            // would otherwise run or be flushed a second time.
            _exit(0);
        }
        // With the parent's write end closed before the next fork, the worker holds the only one,
        // so read() reports the end of the data if that worker dies early.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        pool.push_back({pid, fds[0]});
    }
    std::vector<bool> done(candidates.size(), false);
    // Workers are drained one after another; one whose pipe is full simply blocks until its turn.
    // Each is waited for only after its pipe has been read and closed, so it cannot be stuck in
    // write() meanwhile.
    for (size_t w = 0; w < pool.size(); ++w) {
        for (size_t i = w; i < candidates.size(); i += static_cast<size_t>(workers)) {
            RunStats r;
            char* p = reinterpret_cast<char*>(&r);
            size_t left = sizeof r;
            while (left > 0) {
                ssize_t n = read(pool[w].fd, p, left);
                if (n <= 0) break;
                p += n;
                left -= static_cast<size_t>(n);
            }
            // A partly read result is dropped and its candidate stays marked as not done.
            if (left == 0) {
                results[i] = r;
                done[i] = true;
            }
        }
        close(pool[w].fd);
        int status = 0;
        waitpid(pool[w].pid, &status, 0);
    }
    // Whatever a worker could not deliver (or could not be started for) is evaluated here.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!done[i]) results[i] = evaluate(o, candidates[i]);
    return results;
}

namespace {

// Better first: completed (faster first), then nearer the goal, then the one that lasted longer.
bool better(const RunStats& a, const RunStats& b) {
    if (a.completed != b.completed) return a.completed;
    if (a.completed) return a.score < b.score;
    // Distances are compared in quarter metres: 3.05 and 3.10 both round to 12, so the longer run
    // wins. Rounding each value, unlike a tolerance between two, keeps the order consistent for
    // sorting. Two runs that never saw a goal are both infinite and tie here as well.
    const float qa = std::round(a.nearest * 4), qb = std::round(b.nearest * 4);
    if (qa != qb) return qa < qb;
    return a.endFrame > b.endFrame;
}

}  // namespace

RunStats evaluate(const SearchOptions& o, const FrameTimeline& taps) {
    RunStats r;
    // The session and its engine end with this call, so evaluateAll() can fork afterwards without
    // a live engine.
    LevelSession session(o.scene, o.seed);
    std::string error;
    // A level that does not start counts as not completed, with an infinite distance and end frame
    // 0.
    if (!session.start(error)) return r;
    session.addEvents(eventsOf(taps));
    const int limit = framesOf(o.maxSeconds);
    const int stall = framesOf(o.stallSeconds);
    int lastTapFrame = 0;
    for (auto& [f, tap] : taps) lastTapFrame = std::max(lastTapFrame, f);
    bool prompted = false;
    for (int f = 1; f <= limit; ++f) {
        session.frame();
        r.endFrame = f;
        // Pieces move and a goal may drop in late, so both are looked at every frame. Before
        // there is a goal, staying alive is the progress.
        const auto goal = session.goal();
        if (auto s = session.sphere(); s && goal) {
            float d = glm::length(*goal - s->position);
            // Only a gain of more than 5 cm on the recorded best counts as progress, so jitter
            // does not keep a stalled run alive.
            if (d < r.nearest - 0.05f) {
                r.nearest = d;
                r.nearestFrame = f;
            }
        } else if (!goal) {
            r.nearestFrame = f;
        }
        // While the tutorial holds input back the run waits rather than stalls; its prompt is
        // where the next tap belongs, as if the sphere had got no further than this.
        if (!prompted && session.holdsInput()) {
            r.nearestFrame = f;
            prompted = session.awaitingAnswer();
        }
        if (session.ended()) {
            r.ended = true;
            r.completed = session.completed();
            r.score = session.score();
            break;
        }
        // Give up on a run that stopped getting nearer the goal, once every tap of it has fired.
        if (f > lastTapFrame + stall && f - r.nearestFrame > stall) break;
    }
    return r;
}


namespace {

std::string seconds(float s) { return secondsText(s); }

PlayRuns playsOf(const SearchOptions& o) {
    // The options are captured by copy, so the callback does not depend on the caller's reference
    // staying valid.
    return [o](const std::vector<FrameTimeline>& timelines) { return evaluateAll(o, timelines); };
}

// Two timelines per worker in a batch: 4 workers slide with 8 at once.
WindowRules windowRulesOf(const SearchOptions& o) { return {framesOf(o.slideSeconds), std::max(1, o.workers) * 2}; }

// Narrowest window first, in whole frames; then the faster run.
bool roomier(const std::vector<TapWindow>& a, float scoreA, const std::vector<TapWindow>& b, float scoreB) {
    const float na = narrowestWindow(a), nb = narrowestWindow(b);
    // Windows equal to the frame count as a tie, so float noise cannot outweigh a faster run.
    if (std::lround(na / kFrameSeconds) != std::lround(nb / kFrameSeconds)) return na > nb;
    return scoreA < scoreB;
}

}  // namespace

std::vector<TapWindow> measureWindows(const SearchOptions& o, const FrameTimeline& taps) {
    return windowsOf(taps, windowRulesOf(o), playsOf(o));
}

std::optional<Solution> measureSolution(const SearchOptions& o, FrameTimeline taps, Centring how,
                                        const std::function<void(const std::string&)>& progress) {
    tovrel::log::setStderr(false);
    RunStats stats = evaluate(o, taps);
    if (!stats.completed) return std::nullopt;
    auto windows = measureWindows(o, taps);
    progress(o.scene + ": windows " + describeWindows(windows) + ", completes in " + seconds(stats.score));
    CentringRules rules;
    rules.how = how;
    rules.windows = windowRulesOf(o);
    rules.groundAfterEnd = framesOf(1.0f);
    rules.longestWaitFrames = longestWaitFramesOf(o.scene);
    // The taps can be moved away here because their run and windows have been measured already.
    // What is stored below comes from the centred timeline, not from these first measurements.
    const CentredTimeline c = centreTaps({std::move(taps), stats, std::move(windows)}, rules, playsOf(o), o.scene, progress);
    for (const auto& note : c.notes) progress(o.scene + ": " + note);
    Solution s;
    s.scene = o.scene;
    s.seed = o.seed;
    s.taps = c.measured.taps;
    s.completionTime = c.measured.stats.score;
    s.endFrame = static_cast<std::uint64_t>(c.measured.stats.endFrame);
    s.windows = c.measured.windows;
    return s;
}

std::optional<Solution> search(const SearchOptions& o, const std::function<void(const std::string&)>& progress) {
    tovrel::log::setStderr(false);
    struct Node {
        Timeline taps;
        RunStats stats;
    };
    // The beam starts from the run without taps. If that completes by itself, the rounds are
    // skipped.
    std::vector<Node> beam{{{}, evaluate(o, {})}};
    std::set<Timeline> seen{{}};
    // In decisions: 3 s is 180 frames, so 30 decisions back, and 0.5 s is 5 decisions forward.
    const int window = framesOf(o.windowSeconds) / kDecisionFrames;
    const int after = framesOf(0.5f) / kDecisionFrames;
    std::vector<Node> completing;
    if (beam.front().stats.completed) completing.push_back(beam.front());
    for (int round = 0; round < o.maxRounds && completing.empty(); ++round) {
        std::vector<Timeline> candidates;
        for (const auto& n : beam) {
            // A new tap goes after the last one, which keeps timelines in order with at most one
            // tap per decision.
            const int first = n.taps.empty() ? 0 : n.taps.back().first + 1;
            const int anchor = decisionOfFrame(std::max(1, n.stats.nearestFrame));
            const int last = std::min(decisionOfFrame(std::max(1, n.stats.endFrame)), anchor + after);
            // A run that got nearest at frame 301 has its anchor at decision 50, so taps are tried
            // from 20 to 55, less whatever lies before `first` or after the run's end.
            for (int d = std::max(first, anchor - window); d <= last; ++d)
                for (Tap t : {Tap::Grow, Tap::Shrink}) {
                    Timeline c = n.taps;
                    c.emplace_back(d, t);
                    if (seen.insert(c).second) candidates.push_back(std::move(c));
                }
        }
        if (candidates.empty()) break;
        std::vector<FrameTimeline> timelines;
        for (const auto& c : candidates) timelines.push_back(framesOfDecisions(c));
        auto results = evaluateAll(o, timelines);
        // The timelines just expanded have had their turn; only their extensions go on.
        std::vector<Node> pool;
        for (size_t i = 0; i < candidates.size(); ++i) pool.push_back({candidates[i], results[i]});
        std::stable_sort(pool.begin(), pool.end(), [](const Node& a, const Node& b) {
            if (better(a.stats, b.stats)) return true;
            if (better(b.stats, a.stats)) return false;
            return a.taps.size() < b.taps.size();
        });
        // Runs that play out identically (a refused tap, a tap that changed nothing) count once.
        std::vector<Node> next;
        std::set<std::tuple<bool, int, float, int>> outcomes;
        for (auto& n : pool) {
            auto key = std::make_tuple(n.stats.completed, n.stats.endFrame, n.stats.nearest, n.stats.nearestFrame);
            // The pool is sorted, so the best-placed of several identical runs is the one that
            // stays.
            if (!outcomes.insert(key).second) continue;
            // Best first also means that the fastest completing runs fill the limited places. The
            // copy must come before the move into `next`.
            if (n.stats.completed && static_cast<int>(completing.size()) < o.candidates) completing.push_back(n);
            if (static_cast<int>(next.size()) < o.beamWidth) next.push_back(std::move(n));
        }
        beam = std::move(next);
        const Node& top = beam.front();
        progress(o.scene + ": depth " + std::to_string(round + 1) + ", " + std::to_string(candidates.size()) +
                 " timelines; best " +
                 (top.stats.completed ? "completes in " + seconds(top.stats.score)
                                      : "gets within " + std::to_string(top.stats.nearest) + " m") +
                 " with " + std::to_string(top.taps.size()) + " taps");
    }
    if (completing.empty()) return std::nullopt;
    // A bot can hit a single frame; a person cannot. Of the completing timelines, the one that leaves
    // its tightest tap the most room wins.
    std::optional<Solution> best;
    for (size_t i = 0; i < completing.size(); ++i) {
        FrameTimeline taps = framesOfDecisions(completing[i].taps);
        auto windows = measureWindows(o, taps);
        progress(o.scene + ": completing timeline " + std::to_string(i + 1) + "/" + std::to_string(completing.size()) +
                 ": windows " + describeWindows(windows) + ", completes in " + seconds(completing[i].stats.score));
        // On a full tie the earlier timeline stays.
        if (!best || roomier(windows, completing[i].stats.score, best->windows, best->completionTime)) {
            Solution s;
            s.taps = taps;
            s.windows = windows;
            s.completionTime = completing[i].stats.score;
            best = s;
        }
    }
    // Only the taps are handed on: measureSolution() plays them again and fills in the scene, seed
    // and end frame that `best` lacks.
    return measureSolution(o, best->taps, Centring::WidestGround, progress);
}

}  // namespace levelcheck
