#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tovrel {

// What a recorded timeline (tovrel --record) says about the run it holds; empty for a timeline
// written by hand or one that cannot be read (ScriptedInput reports that).
struct RecordedRun {
    std::string scene;
    std::optional<std::uint64_t> seed;
    nlohmann::json outcome;  // null when none was stored
};
RecordedRun readRecordedRun(const std::filesystem::path& file);

// After a replay: one warning line on standard error when its outcome differs from the one the
// recording stored (ended, completed, level, end frame, score).
void warnIfReplayDiffers(const std::filesystem::path& file, const nlohmann::json& replayed);

}  // namespace tovrel
