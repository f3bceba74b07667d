#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "tools/levelcheck/LevelSession.h"

namespace levelcheck {

// A stored way through a level. The timeline lives in solutions/NAME.json in the input-file
// format, so `tovrel --headless --input` plays it as it is; what the run gave when it was found
// lives beside it in solutions/outcomes/NAME.json, since input files take no other fields.
// The span of frames over which one tap alone can be placed, every other tap where it is, and the
// level still completes. Both ends included.
struct TapWindow {
    int earliest = 0;
    int latest = 0;
    int frames() const { return latest - earliest + 1; }
    float seconds() const { return static_cast<float>(frames()) * kFrameSeconds; }
};

// The narrowest of the windows, seconds; 0 for none.
float narrowestWindow(const std::vector<TapWindow>& windows);
// The time a player should beat: the solution's time rounded up to a whole second, plus a margin
// of a tenth of it (at least two seconds), since a person taps less exactly than the checker.
float parTimeFor(float completionTime);

struct Solution {
    std::string scene;
    std::uint64_t seed = 1;
    std::vector<std::pair<int, Tap>> taps;  // frame (from 1), grow or shrink
    float completionTime = 0;              // seconds of level time, as the summary shows it
    std::uint64_t endFrame = 0;            // frame in which the level ended
    std::vector<TapWindow> windows;        // one per tap, in tap order; empty until measured

    std::vector<tovrel::ScriptedInput::Event> events() const;
};

std::filesystem::path solutionsDir();  // content/solutions of the source tree
std::filesystem::path timelinePath(const std::filesystem::path& dir, const std::string& scene);
std::filesystem::path outcomePath(const std::filesystem::path& dir, const std::string& scene);

// Writes a file whole or not at all (next to it, then renamed over it), making its folder.
bool writeText(const std::filesystem::path& file, const std::string& text, std::string& error);

// Writes both files; false with `error` set when either cannot be written.
bool writeSolution(const std::filesystem::path& dir, const Solution& s, std::string& error);

// A stored solution as the tests and benchmarks replay it: the timeline's events exactly as the
// input parser reads them, and the recorded outcome.
struct StoredSolution {
    std::string scene;
    std::uint64_t seed = 1;
    std::vector<tovrel::ScriptedInput::Event> events;
    float completionTime = 0;
    std::uint64_t endFrame = 0;
    std::vector<TapWindow> windows;  // empty when the file holds none
    float parTime = 0;               // 0 when the file holds none
};
// Its timeline as taps: a tap on the right half grows, on the left half shrinks.
std::vector<std::pair<int, Tap>> tapsOf(const StoredSolution& s);
std::optional<StoredSolution> readSolution(const std::filesystem::path& timelineFile, std::string& error);
// Every solutions/*.json, sorted by name.
std::vector<std::filesystem::path> listSolutions(const std::filesystem::path& dir);

}  // namespace levelcheck
