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
struct Solution {
    std::string scene;
    std::uint64_t seed = 1;
    std::vector<std::pair<int, Tap>> taps;  // frame (from 1), grow or shrink
    float completionTime = 0;              // seconds of level time, as the summary shows it
    std::uint64_t endFrame = 0;            // frame in which the level ended

    std::vector<tovrel::ScriptedInput::Event> events() const;
};

std::filesystem::path solutionsDir();  // content/solutions of the source tree
std::filesystem::path timelinePath(const std::filesystem::path& dir, const std::string& scene);
std::filesystem::path outcomePath(const std::filesystem::path& dir, const std::string& scene);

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
};
std::optional<StoredSolution> readSolution(const std::filesystem::path& timelineFile, std::string& error);
// Every solutions/*.json, sorted by name.
std::vector<std::filesystem::path> listSolutions(const std::filesystem::path& dir);

}  // namespace levelcheck
