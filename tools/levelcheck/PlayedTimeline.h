#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "tools/levelcheck/LevelSearch.h"

namespace levelcheck {

// The taps of a timeline as the sphere takes them: the touch-down of the only finger on the screen,
// below the HUD, shrinking on the left half and growing on the right; a finger's moves and lifts
// are no taps. A recording ran at its own frame times, so each of its taps goes to the frame of the
// checker's fixed-step runs that starts at the same game time.
FrameTimeline tapsOfTimeline(const std::vector<tovrel::ScriptedInput::Event>& events, tovrel::Vec2 screen,
                             const std::vector<float>& frameTimes);

// A timeline about to be measured. With an outcome file that fits it, the seed is the outcome's, as
// for every stored solution; a timeline played by hand, or one kept from an older layout, has none
// that fits, and is measured on the seed it names (else `defaultSeed`).
struct TimelineToMeasure {
    std::uint64_t seed = 1;
    FrameTimeline taps;
    std::string outcomeSetAside;  // why the outcome file was not used; empty when it was
};
// Nothing, with `error` set, when the timeline itself cannot be read or records another scene.
std::optional<TimelineToMeasure> readTimelineToMeasure(const std::filesystem::path& timelineFile,
                                                       std::uint64_t defaultSeed, std::string& error);

}  // namespace levelcheck
