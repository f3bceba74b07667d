/*
 * Turns the input events of a timeline into the taps the checker can replay, and settles which
 * seed to replay them on. Each event is first given a frame of the fixed-step run, then the events
 * are sorted by that frame and walked in order, since whether a touch counts depends on the
 * fingers already down and the screen size at that moment. Reading a file adds the scene check and
 * the choice of seed around this.
 */
#include "tools/levelcheck/PlayedTimeline.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/Replay.h"
#include "game/core/TapZones.h"

namespace levelcheck {

using Event = tovrel::ScriptedInput::Event;

namespace {

// The game time at which a recorded frame starts: the sum of the frames before it.
class RecordedClock {
public:
    // Frame times of 0.02 and 0.03 s give starts of 0, 0.02 and 0.05. The sum is kept in double so
    // that rounding does not build up over a long recording.
    explicit RecordedClock(const std::vector<float>& frameTimes) {
        starts_.reserve(frameTimes.size() + 1);
        double t = 0;
        for (float dt : frameTimes) {
            starts_.push_back(t);
            t += dt;
        }
        // The extra entry is where the recording stops. It keeps `starts_` from ever being empty,
        // and startOf counts on from it.
        starts_.push_back(t);
    }
    // Frames past the recording run at the checker's own step.
    double startOf(double frame) const {
        // Frames count from 1, so frame 1 is index 0 and anything lower is taken as frame 1.
        const long f = std::max(1L, std::lround(frame));
        const size_t i = static_cast<size_t>(f - 1);
        if (i < starts_.size()) return starts_[i];
        // After two recorded frames there are three starts, so frame 5 begins two fixed steps
        // after the last of them.
        return starts_.back() + static_cast<double>(i + 1 - starts_.size()) * kFrameSeconds;
    }

private:
    std::vector<double> starts_;
};

// The first fixed-step frame whose start reaches `seconds`.
int frameAt(double seconds) { return 1 + static_cast<int>(std::ceil(seconds / kFrameSeconds - 1e-6)); }

}  // namespace

FrameTimeline tapsOfTimeline(const std::vector<Event>& events, tovrel::Vec2 screen, const std::vector<float>& frameTimes) {
    const RecordedClock clock(frameTimes);
    struct Due {
        int frame;  // the fixed-step frame the event fires in
        // Points into the caller's `events`, which outlives this list.
        const Event* event;
    };
    std::vector<Due> due;
    for (const Event& e : events) {
        int frame = 0;
        // Times in seconds round up to the next frame start, while recorded frames go to the
        // nearest one. An instant 2.4 steps in becomes frame 4 by the first rule and frame 3 by
        // the second. Without frame times, a frame number is used as it stands.
        if (e.when != Event::When::Frame)
            frame = frameAt(e.at);
        else if (frameTimes.empty())
            frame = std::max(1, static_cast<int>(std::lround(e.at)));
        else
            frame = 1 + static_cast<int>(std::lround(clock.startOf(e.at) / kFrameSeconds));
        due.push_back({frame, &e});
    }
    // Stable, so that a touch and its lift falling in the same frame keep their order in the file.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.frame < b.frame; });

    FrameTimeline taps;
    std::set<int> down;  // fingers on the screen
    for (const Due& d : due) {
        const Event& e = *d.event;
        bool touchDown = false;
        switch (e.kind) {
            case Event::Kind::Screen:
                screen = e.pos;
                break;
            case Event::Kind::Tap:  // down this frame, up the next
                // It never joins `down`, because it lifts by itself: a held finger blocks it, but
                // it blocks no later touch.
                touchDown = down.empty();
                break;
            case Event::Kind::TouchBegan:
                touchDown = down.empty();
                down.insert(e.id);
                break;
            case Event::Kind::TouchEnded:
            case Event::Kind::TouchCanceled:
                down.erase(e.id);
                break;
            default:
                break;
        }
        const TapZones zones{static_cast<int>(screen.x), static_cast<int>(screen.y)};
        // A finger that lands on the HUD gives no tap, yet it is already in `down` and keeps later
        // touches from counting until it lifts.
        if (!touchDown || zones.inHud(e.pos)) continue;
        // A frame takes one tap: two in one frame of a fast recording go to frames of their own.
        int frame = d.frame;
        // Three taps that all fall in frame 10 go to 10, 11 and 12, so the frames strictly
        // increase.
        if (!taps.empty()) frame = std::max(frame, taps.back().first + 1);
        taps.emplace_back(frame, zones.shrinks(e.pos) ? Tap::Shrink : Tap::Grow);
    }
    return taps;
}

std::optional<TimelineToMeasure> readTimelineToMeasure(const std::filesystem::path& timelineFile,
                                                       std::uint64_t defaultSeed, std::string& error) {
    std::optional<tovrel::Vec2> screen;
    std::vector<float> frameTimes;
    auto events = tovrel::ScriptedInput::parseFile(timelineFile, error, &screen, &frameTimes);
    if (!events) return std::nullopt;
    const std::string scene = timelineFile.stem().string();
    const tovrel::RecordedRun recorded = tovrel::readRecordedRun(timelineFile);
    // A recording that names no scene is accepted under its file name.
    if (!recorded.scene.empty() && recorded.scene != scene) {
        error = timelineFile.string() + ": /scene: records " + recorded.scene + ", not " + scene;
        return std::nullopt;
    }
    TimelineToMeasure t;
    t.taps = tapsOfTimeline(*events, screen.value_or(tovrel::Vec2{kScreenWidth, kScreenHeight}), frameTimes);
    std::string outcomeError;
    // A separate error string, because an outcome that does not fit is no failure here: the reason
    // is passed on in `outcomeSetAside` and the seed comes from elsewhere.
    if (auto stored = readSolution(timelineFile, outcomeError)) {
        t.seed = stored->seed;
    } else {
        t.seed = recorded.seed.value_or(defaultSeed);
        t.outcomeSetAside = outcomeError;
    }
    return t;
}

}  // namespace levelcheck
