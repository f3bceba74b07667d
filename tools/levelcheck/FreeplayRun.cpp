#include "tools/levelcheck/FreeplayRun.h"

#include <utility>

#include "engine/scene/Engine.h"
#include "game/flow/GameSummary.h"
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
// How long the summary stays up before the player repeats the run.
constexpr std::uint64_t kSummaryFrames = 30;

GameSummary* summaryOf(tovrel::Engine& engine) {
    for (const auto& r : engine.scene().roots())
        if (auto* s = r->getComponentInChildren<GameSummary>()) return s;
    return nullptr;
}
}  // namespace

bool FreeplayRun::frame() {
    session_.frame();
    tovrel::Engine& engine = session_.engine();
    const std::uint64_t now = engine.frameCount();
    if (restarting_) {
        // The scene loaded again at the end of this frame: the new run starts with the next.
        restarting_ = false;
        runStart_ = now;
        ++runs_;
        auto events = timeline_.events;
        session_.dropPendingEvents();
        for (auto& e : events)
            if (e.when == tovrel::ScriptedInput::Event::When::Frame) e.at += static_cast<double>(runStart_);
        session_.addEvents(std::move(events));
        return false;
    }
    if (session_.ended()) {
        if (RunOutcome::last().frame + kSummaryFrames < now) {
            if (GameSummary* summary = summaryOf(engine)) summary->repeatLevel();
            RunOutcome::reset();
            restarting_ = true;
        }
        return false;
    }
    return now > runStart_ + kWarmupFrames;
}

}  // namespace levelcheck
