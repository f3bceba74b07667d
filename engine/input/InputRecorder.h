#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

class Input;

// Writes what a run's input did, frame by frame, as a timeline that ScriptedInput plays back
// (the `--input` format): every touch phase, key and window focus change in the frame it was
// seen, the screen size, and each frame's real time step, so a replay with the same seed steps
// the engine exactly as the recorded run did.
class InputRecorder {
public:
    // The touch id a recorded mouse press is written with.
    static constexpr int kRecordedMouseId = 1000;

    // `scene` and `seed` start the replay; `firstScreen` is the screen of the first frame.
    InputRecorder(std::string scene, std::uint64_t seed, Vec2 firstScreen);

    // After a frame: what `input` read in frame `frame` (counted from 1), which ran `frameSeconds`.
    void capture(const Input& input, std::uint64_t frame, float frameSeconds);
    // A JSON object stored with the timeline as the recorded run's outcome.
    void setOutcome(std::string outcomeJson) { outcome_ = std::move(outcomeJson); }
    std::size_t frames() const { return frameTimes_.size(); }

    // Writes the timeline (through a temporary file, so a failed write leaves no half file).
    bool save(const std::filesystem::path& file, std::string& error) const;
    std::string text() const;

private:
    struct Entry {
        std::uint64_t frame;
        std::string json;  // the event object without its frame
    };
    std::string scene_;
    std::uint64_t seed_;
    Vec2 screen_;
    Vec2 lastScreen_;
    std::string outcome_;
    std::vector<float> frameTimes_;
    std::vector<Entry> events_;
};

}  // namespace tovrel
