/*
 * Plays a stored timeline of an endless mode over and over through one LevelSession, restarting it
 * after each ended run, so that frame() can be called for as long as wanted once start() has
 * succeeded.
 */
#include "tools/levelcheck/FreeplayRun.h"

#include <utility>

#include "game/persistence/RunOutcome.h"

namespace levelcheck {

std::filesystem::path freeplayDir() { return solutionsDir() / "freeplay"; }

const std::vector<std::string>& freeplayModes() {
    static const std::vector<std::string> modes{"Bars", "Wave", "ZGTunnel", "ZGSwarm", "ZGRiver"};
    return modes;
}

FreeplayRun::FreeplayRun(StoredSolution timeline)
    : timeline_(std::move(timeline)), session_(timeline_.scene, timeline_.seed) {}

bool FreeplayRun::start(std::string& error) {
    if (!session_.start(error)) return false;
    session_.addEvents(timeline_.events);
    return true;
}

namespace {
// How long the summary stays up before the player starts again.
constexpr std::uint64_t kSummaryFrames = 30;
}  // namespace

bool FreeplayRun::frame() {
    session_.frame();
    const std::uint64_t now = session_.frames();
    if (session_.ended()) {
        // A run that ended at frame 1000 starts again on frame 1031.
        if (RunOutcome::last().frame + kSummaryFrames < now) {
            std::string error;
            if (start(error)) ++runs_;
        }
        return false;
    }
    // The count restarts with the session, so the warm-up applies to later runs too.
    return now > kWarmupFrames;
}

}  // namespace levelcheck
