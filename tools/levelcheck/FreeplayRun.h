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

// An endless mode played by its stored timeline. When a run ends, a moment after the summary shows
// the mode starts again as the game starts it (its first attempt: the same world) and the timeline
// plays again, so any number of frames are live play. (The summary's repeat would start the next
// attempt, a world the timeline was not made for.)
class FreeplayRun {
public:
    explicit FreeplayRun(StoredSolution timeline);
    bool start(std::string& error);
    // One frame; true when it was a steady frame of play: not a run's first seconds, nor the run's
    // end, the summary after it or the scene loaded again.
    bool frame();
    int runs() const { return runs_; }
    LevelSession& session() { return session_; }

    // A run's first seconds fill its field: the spawners' pools and lists grow to the width of
    // the stream they carry (a swarm's blocks reach the sphere some 13 s after the start).
    static constexpr std::uint64_t kWarmupFrames = 20 * 60;

private:
    StoredSolution timeline_;
    LevelSession session_;
    int runs_ = 1;
};

}  // namespace levelcheck
