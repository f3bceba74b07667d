#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace levelcheck {

// Decisions are taken no more often than every 0.1 s of game time: every 6 frames.
constexpr int kDecisionFrames = 6;
inline int frameOfDecision(int decision) { return 1 + decision * kDecisionFrames; }
inline int decisionOfFrame(int frame) { return (frame - 1) / kDecisionFrames; }

struct SearchOptions {
    std::string scene;
    std::uint64_t seed = 1;
    float maxSeconds = 60;     // game seconds a run may last
    int beamWidth = 6;         // timelines kept per round
    float windowSeconds = 3;   // how far before a run's last progress a new tap may go
    float stallSeconds = 2.5;  // a run that gets no nearer the goal for this long is over
    int maxRounds = 40;
    int workers = 1;           // processes that evaluate candidates side by side
    int candidates = 4;        // completing timelines whose tap windows are compared
    float slideSeconds = 1.5;  // how far a tap is slid each way when its window is measured
};

// How far one timeline got.
struct RunStats {
    bool ended = false;
    bool completed = false;
    float score = 0;            // level time at the end
    int endFrame = 0;           // the level's end, the stall or the time limit
    float nearest = std::numeric_limits<float>::infinity();  // closest approach to the goal, metres
    int nearestFrame = 0;
};

using Timeline = std::vector<std::pair<int, Tap>>;       // decision index, tap
using FrameTimeline = std::vector<std::pair<int, Tap>>;  // frame (from 1), tap

// Plays one timeline from the start of the level.
RunStats evaluate(const SearchOptions& o, const FrameTimeline& taps);
// Plays them all, `o.workers` side by side.
std::vector<RunStats> evaluateAll(const SearchOptions& o, const std::vector<FrameTimeline>& timelines);

// Each tap's window: the tap is slid frame by frame each way, the others fixed, until the level no
// longer completes, up to `o.slideSeconds` and never onto a neighbouring tap.
std::vector<TapWindow> measureWindows(const SearchOptions& o, const FrameTimeline& taps);

// Beam search over timelines: each round extends the best timelines so far with one more tap
// somewhere shortly before the point where they stopped getting nearer the goal, replays every
// extension from the start, and keeps the best. Of the first completing timelines it keeps the one
// whose narrowest tap window is widest, and moves each of its taps to the middle of its window.
// `progress` gets one line per round, prefixed with the scene's name.
std::optional<Solution> search(const SearchOptions& o, const std::function<void(const std::string&)>& progress);

// How taps are moved to the middle of their windows (a centred tap leaves its neighbours more room).
enum class Centring {
    Off,
    // Each tap to the middle of the window it is in, never out of it: a timeline a person played
    // (or one stored) keeps the moments it was played at.
    InWindow,
    // Each tap first onto the longest run of decision frames between its neighbours at which the
    // level completes, then to the middle of its window: a found timeline's taps may sit on a
    // one-frame island.
    WidestGround,
};

// A stored timeline's windows, its taps first centred as `how` says; on a numbered level outside
// the tutorial centring makes no wait for a tap longer than the campaign's longest, nor than it was.
// Empty when it does not complete.
std::optional<Solution> measureSolution(const SearchOptions& o, FrameTimeline taps, Centring how,
                                        const std::function<void(const std::string&)>& progress);

}  // namespace levelcheck
