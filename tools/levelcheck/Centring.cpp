#include "tools/levelcheck/Centring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "game/core/LevelCatalogue.h"
#include "tools/levelcheck/Campaign.h"

namespace levelcheck {

std::string secondsText(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

std::string describeWindows(const std::vector<TapWindow>& w) {
    std::string out;
    for (const auto& x : w) out += (out.empty() ? "" : " ") + secondsText(x.seconds());
    return out.empty() ? "none" : out;
}

namespace {

// The last frame of `side` (+1 later, -1 earlier) that still completes, scanning outward from the
// tap in batches that keep every worker busy; stops at the first frame that does not.
int slideEdge(const FrameTimeline& taps, size_t i, int side, int limitFrame, int batch, const PlayRuns& play) {
    int edge = taps[i].first;
    while (edge != limitFrame) {
        std::vector<FrameTimeline> batchTimelines;
        for (int f = edge + side; batchTimelines.size() < static_cast<size_t>(batch); f += side) {
            FrameTimeline t = taps;
            t[i].first = f;
            batchTimelines.push_back(std::move(t));
            if (f == limitFrame) break;
        }
        for (const auto& r : play(batchTimelines)) {
            if (!r.completed) return edge;
            edge += side;
        }
    }
    return edge;
}

// The span tap `i` may move over without another wait growing past the limit: its wait after the
// tap before (or the start), and the next tap's wait after it, each no longer than the limit or
// than it is now.
std::pair<int, int> waitBounds(const FrameTimeline& taps, size_t i, int limit) {
    if (limit <= 0) return {INT_MIN, INT_MAX};
    const int at = taps[i].first;
    const int previous = i > 0 ? taps[i - 1].first : 0;
    const int latest = previous + std::max(limit, at - previous);
    if (i + 1 >= taps.size()) return {INT_MIN, latest};
    const int next = taps[i + 1].first;
    return {next - std::max(limit, next - at), latest};
}

std::string tapName(size_t i) { return "tap " + std::to_string(i + 1); }
std::string afterWhat(size_t i) { return i == 0 ? std::string("the start") : tapName(i - 1); }
std::string at(int frame) { return secondsText(static_cast<float>(frame) * kFrameSeconds); }

// The middle of the longest run of frames at which the level completes, among those `allowed`;
// nothing when no run is longer than one frame.
std::optional<int> middleOfLongestRun(const std::vector<int>& frames, const std::vector<RunStats>& results,
                                      const std::function<bool(int)>& allowed) {
    size_t bestStart = 0, bestLength = 0;
    for (size_t a = 0; a < frames.size();) {
        if (!results[a].completed || !allowed(frames[a])) {
            ++a;
            continue;
        }
        size_t b = a;
        while (b < frames.size() && results[b].completed && allowed(frames[b])) ++b;
        if (b - a > bestLength) {
            bestStart = a;
            bestLength = b - a;
        }
        a = b;
    }
    if (bestLength <= 1) return std::nullopt;
    return frames[bestStart + (bestLength - 1) / 2];
}

// Moves each tap, one at a time, to the middle of the longest run of decision frames between its
// neighbours at which the level completes: out of a one-frame island onto the widest ground. Where
// that middle would make a wait too long, the longest run within the waits is taken instead.
FrameTimeline spread(FrameTimeline taps, int endFrame, int waitLimit, const PlayRuns& play) {
    for (size_t i = 0; i < taps.size(); ++i) {
        const int lo = i > 0 ? taps[i - 1].first + kDecisionFrames : 1;
        const int hi = i + 1 < taps.size() ? taps[i + 1].first - kDecisionFrames : endFrame;
        std::vector<int> frames;
        for (int f = lo; f <= hi; f += kDecisionFrames) frames.push_back(f);
        if (frames.size() < 2) continue;
        std::vector<FrameTimeline> timelines;
        for (int f : frames) {
            FrameTimeline t = taps;
            t[i].first = f;
            timelines.push_back(std::move(t));
        }
        const auto results = play(timelines);
        const auto [early, late] = waitBounds(taps, i, waitLimit);
        auto middle = middleOfLongestRun(frames, results, [](int) { return true; });
        if (middle && (*middle < early || *middle > late))
            middle = middleOfLongestRun(frames, results, [&](int f) { return f >= early && f <= late; });
        if (middle) taps[i].first = *middle;
    }
    return taps;
}

// The edges of tap `i`'s window as it was played where the level stopped completing; an edge the
// slide or a neighbour cut off is no edge (the window goes on, and the neighbour may move).
std::pair<int, int> playedWindow(const MeasuredTimeline& played, size_t i, int slideFrames) {
    if (i >= played.windows.size()) return {INT_MIN, INT_MAX};
    const FrameTimeline& taps = played.taps;
    const TapWindow& w = played.windows[i];
    const int frame = taps[i].first;
    const bool cutBefore = w.earliest <= std::max(1, frame - slideFrames) || (i > 0 && w.earliest == taps[i - 1].first + 1);
    const bool cutAfter = w.latest >= frame + slideFrames || (i + 1 < taps.size() && w.latest == taps[i + 1].first - 1);
    return {cutBefore ? INT_MIN : w.earliest, cutAfter ? INT_MAX : w.latest};
}

}  // namespace

TapWindow windowOf(const FrameTimeline& taps, size_t i, const WindowRules& w, const PlayRuns& play) {
    const int frame = taps[i].first;
    // Never onto a neighbouring tap: that would be another timeline, not this tap moved.
    int lo = std::max(1, frame - w.slideFrames), hi = frame + w.slideFrames;
    if (i > 0) lo = std::max(lo, taps[i - 1].first + 1);
    if (i + 1 < taps.size()) hi = std::min(hi, taps[i + 1].first - 1);
    const int batch = std::max(1, w.batch);
    return {slideEdge(taps, i, -1, lo, batch, play), slideEdge(taps, i, +1, hi, batch, play)};
}

std::vector<TapWindow> windowsOf(const FrameTimeline& taps, const WindowRules& w, const PlayRuns& play) {
    std::vector<TapWindow> out;
    for (size_t i = 0; i < taps.size(); ++i) out.push_back(windowOf(taps, i, w, play));
    return out;
}

int longestWaitFramesOf(const std::string& scene) {
    const auto id = LevelCatalogue::parseSceneName(scene);
    return id.level && *id.level > 0 ? static_cast<int>(std::lround(kLongestWaitSeconds / kFrameSeconds)) : 0;
}

int lengthenedWait(const FrameTimeline& before, const FrameTimeline& after, int limitFrames) {
    if (limitFrames <= 0) return -1;
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
        const int was = before[i].first - (i > 0 ? before[i - 1].first : 0);
        const int is = after[i].first - (i > 0 ? after[i - 1].first : 0);
        if (is > std::max(limitFrames, was)) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// One pass over the taps, each in turn with the ones before it already moved. With a wait limit,
// no tap goes where its own wait or the next tap's would grow past the limit, even for a moment.
FrameTimeline centringPass(const MeasuredTimeline& now, const MeasuredTimeline& start, const CentringRules& r,
                           int limit, const PlayRuns& play, std::vector<std::string>& notes) {
    FrameTimeline moved =
        r.how == Centring::WidestGround ? spread(now.taps, now.stats.endFrame + r.groundAfterEnd, limit, play) : now.taps;
    for (size_t i = 0; i < moved.size(); ++i) {
        const TapWindow w = windowOf(moved, i, r.windows, play);
        int lo = w.earliest, hi = w.latest;
        // It never leaves the window it was played in.
        if (r.how == Centring::InWindow) {
            const auto [first, last] = playedWindow(start, i, r.windows.slideFrames);
            lo = std::max(lo, first);
            hi = std::min(hi, last);
        }
        const int middle = (lo + hi) / 2;
        const auto [early, late] = waitBounds(moved, i, limit);
        const int target = std::clamp(middle, early, late);
        if (target != middle) {
            const std::string why = target == late ? "later would wait over " + at(limit) + " after " + afterWhat(i)
                                                   : "earlier would leave " + tapName(i + 1) + " waiting over " + at(limit);
            notes.push_back(tapName(i) + " is held at " + at(target) + ", short of the middle of its window (" +
                            at(middle) + "): " + why);
        }
        moved[i].first = target;
    }
    return moved;
}

}  // namespace

CentredTimeline centreTaps(const MeasuredTimeline& start, const CentringRules& r, const PlayRuns& play,
                           const std::string& scene, const std::function<void(const std::string&)>& progress) {
    CentredTimeline c{start, {}};
    const int limit = r.longestWaitFrames;
    for (int pass = 0; r.how != Centring::Off && pass < 3; ++pass) {
        MeasuredTimeline& now = c.measured;
        // A tap may wait long on the way while the taps after it have yet to move; only where the
        // pass as a whole leaves a wait too long is every step held to the limit.
        std::vector<std::string> notes;
        FrameTimeline moved = centringPass(now, start, r, 0, play, notes);
        if (lengthenedWait(now.taps, moved, limit) >= 0) moved = centringPass(now, start, r, limit, play, notes);
        const RunStats movedStats = play({moved}).front();
        if (!movedStats.completed) break;
        auto movedWindows = windowsOf(moved, r.windows, play);
        if (progress)
            progress(scene + ": centred pass " + std::to_string(pass + 1) + ": windows " + describeWindows(movedWindows) +
                     ", completes in " + secondsText(movedStats.score));
        if (moved == now.taps) {
            c.notes = std::move(notes);
            break;
        }
        if (std::lround(narrowestWindow(movedWindows) / kFrameSeconds) < std::lround(narrowestWindow(now.windows) / kFrameSeconds))
            break;
        now = {std::move(moved), movedStats, std::move(movedWindows)};
        c.notes = std::move(notes);
    }
    // A wait that was over the limit before stays: a tap kept in its window may not reach further.
    if (limit > 0 && r.how != Centring::Off)
        for (size_t i = 0; i < c.measured.taps.size(); ++i) {
            const int wait = c.measured.taps[i].first - (i > 0 ? c.measured.taps[i - 1].first : 0);
            if (wait > limit)
                c.notes.push_back(tapName(i) + " waits " + at(wait) + " after " + afterWhat(i) + ", over " + at(limit) +
                                  ", as it did before centring");
        }
    return c;
}

}  // namespace levelcheck
