#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace levelcheck {

// Each endless mode has a stored timeline of a practised player's run beside the level solutions,
// in solutions/freeplay/ (the same two files: the input timeline, and the seed and how it went in
// outcomes/), so a benchmark or a test can play the mode live for as long as it likes.
std::filesystem::path freeplayDir();
const std::vector<std::string>& freeplayModes();

// An endless mode played by its stored timeline. When a run ends, the summary's repeat starts it
// again a moment later and the timeline plays again from the new run's first frame, so any number
// of frames are live play.
class FreeplayRun {
public:
    explicit FreeplayRun(StoredSolution timeline);
    bool start(std::string& error);
    // One frame; true when it was a steady frame of play: not a run's first second, nor the run's
    // end, the summary after it or the scene loaded again.
    bool frame();
    int runs() const { return runs_; }
    LevelSession& session() { return session_; }

    static constexpr std::uint64_t kWarmupFrames = 60;

private:
    StoredSolution timeline_;
    LevelSession session_;
    std::uint64_t runStart_ = 0;  // engine frame before the run's first
    bool restarting_ = false;
    int runs_ = 1;
};

}  // namespace levelcheck
