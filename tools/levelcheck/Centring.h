#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/levelcheck/LevelSearch.h"

namespace levelcheck {

// Plays timelines from the level's start, one result each, in order: the level headless, or any
// rule in a test.
using PlayRuns = std::function<std::vector<RunStats>(const std::vector<FrameTimeline>&)>;

struct WindowRules {
    int slideFrames = 90;  // how far a tap is slid each way
    int batch = 2;         // timelines played at once while sliding
};
// Tap `i`'s window: it is slid frame by frame each way, the others where they are, until the level
// no longer completes, up to `slideFrames` and never onto a neighbouring tap.
TapWindow windowOf(const FrameTimeline& taps, size_t i, const WindowRules& w, const PlayRuns& play);
std::vector<TapWindow> windowsOf(const FrameTimeline& taps, const WindowRules& w, const PlayRuns& play);

struct CentringRules {
    Centring how = Centring::InWindow;
    WindowRules windows;
    // No wait from the start or a tap to the next is made longer than this, or than it was already;
    // 0 for no limit.
    int longestWaitFrames = 0;
    int groundAfterEnd = 60;  // WidestGround: how many frames after the run's end the last tap may go
};

struct MeasuredTimeline {
    FrameTimeline taps;
    RunStats stats;                  // its run
    std::vector<TapWindow> windows;  // one per tap
};

struct CentredTimeline {
    MeasuredTimeline measured;
    // What kept taps from the middle of their windows, and waits over the limit centring could not
    // shorten, one line each.
    std::vector<std::string> notes;
};

// Up to three passes, each moving every tap in turn (the ones before it already moved); a pass is
// kept while the run completes and the narrowest window does not shrink. `progress` gets one line
// per pass, prefixed with `scene`.
CentredTimeline centreTaps(const MeasuredTimeline& start, const CentringRules& r, const PlayRuns& play,
                           const std::string& scene, const std::function<void(const std::string&)>& progress);

// Windows as progress lines show them ("0.32 s 3.02 s"), and seconds ("6.48 s").
std::string describeWindows(const std::vector<TapWindow>& windows);
std::string secondsText(float seconds);

// The longest a stored tap of `scene` may keep the player waiting, frames; 0 for the tutorial and
// scenes outside the campaign.
int longestWaitFramesOf(const std::string& scene);

// The first tap whose wait (from the start or the tap before) `after` makes longer than `limitFrames`
// and than `before` had it; -1 when there is none. Both hold the same taps.
int lengthenedWait(const FrameTimeline& before, const FrameTimeline& after, int limitFrames);

}  // namespace levelcheck
