/*
 * Turns the input state of each frame into small JSON objects and joins them into one timeline
 * document. Each capture call appends a time step, plus an event for each change it finds in that
 * frame. text assembles the stored pieces without altering them, and save writes that text to
 * disk, so both can run at any point between captures.
 */
#include "engine/input/InputRecorder.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/input/Input.h"

namespace tovrel {

using nlohmann::json;

InputRecorder::InputRecorder(std::string scene, std::uint64_t seed, Vec2 firstScreen)
    : scene_(std::move(scene)), seed_(seed), screen_(firstScreen), lastScreen_(firstScreen) {}

void InputRecorder::capture(const Input& in, std::uint64_t frame, float frameSeconds) {
    // Stored even when nothing happened, so the list has one entry per capture call.
    frameTimes_.push_back(frameSeconds);
    auto add = [&](json e) { events_.push_back({frame, e.dump()}); };
    const Vec2 screen{static_cast<float>(in.screenWidth()), static_cast<float>(in.screenHeight())};
    // The screen event goes ahead of the touches, so a replay knows the new size before it scales
    // this frame's positions.
    if (screen != lastScreen_) {
        add({{"screen", {in.screenWidth(), in.screenHeight()}}});
        lastScreen_ = screen;
    }
    if (in.focusLost()) add({{"window", "focusLost"}});
    if (in.focusGained()) add({{"window", "focusGained"}});
    for (const Touch& t : in.touches()) {
        const char* phase = t.phase == TouchPhase::Began     ? "began"
                            : t.phase == TouchPhase::Moved    ? "moved"
                            : t.phase == TouchPhase::Ended    ? "ended"
                            : t.phase == TouchPhase::Canceled ? "canceled"
                                                              : nullptr;
        // A touch in another phase has nothing to replay and is left out.
        if (!phase) continue;
        // Timelines keep id 0 for the live mouse; a recorded mouse becomes the last finger id.
        const int id = t.fingerId == Input::kMouseFingerId ? kRecordedMouseId : t.fingerId;
        json touch = {{"id", id}, {"phase", phase}};
        if (t.phase != TouchPhase::Canceled) touch["pos"] = {t.position.x, t.position.y};
        add({{"touch", touch}});
    }
    // Sorted, so the same run writes the same file.
    auto sorted = [](const auto& keys) {
        std::vector<std::string> v(keys.begin(), keys.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const std::string& k : sorted(in.keysDownThisFrame())) add({{"keyDown", k}});
    for (const std::string& k : sorted(in.keysUpThisFrame())) add({{"keyUp", k}});
}

std::string InputRecorder::text() const {
    std::string out = "{\"version\": 1,\n \"scene\": " + json(scene_).dump() + ",\n \"seed\": " +
                      std::to_string(seed_) + ",\n \"screen\": " +
                      json({static_cast<int>(screen_.x), static_cast<int>(screen_.y)}).dump();
    // The outcome is spliced in as it stands, so it must already be valid JSON text.
    if (!outcome_.empty()) out += ",\n \"outcome\": " + outcome_;
    out += ",\n \"frameTimes\": [";
    for (std::size_t i = 0; i < frameTimes_.size(); ++i) {
        if (i) out += i % 10 == 0 ? ",\n  " : ", ";
        // A float's shortest exact form, so the replay steps by the very same values.
        out += json(frameTimes_[i]).dump();
    }
    out += "],\n \"events\": [";
    for (std::size_t i = 0; i < events_.size(); ++i) {
        std::string e = events_[i].json;
        // Index 1 is just past the opening brace: {"keyDown":"a"} in frame 12 becomes {"frame":
        // 12, "keyDown":"a"}.
        e.insert(1, "\"frame\": " + std::to_string(events_[i].frame) + ", ");
        out += (i ? ",\n  " : "\n  ") + e;
    }
    out += "]}\n";
    return out;
}

bool InputRecorder::save(const std::filesystem::path& file, std::string& error) const {
    // The suffix keeps the temporary file in the target's own folder, so the rename does not have
    // to cross file systems.
    std::filesystem::path tmp = file;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = file.string() + ": cannot be written (" + std::generic_category().message(errno) + ")";
            return false;
        }
        out << text();
        // Pushes out buffered bytes now, so a full disk shows in the stream's state before the old
        // file is replaced.
        out.flush();
        if (!out) {
            error = file.string() + ": writing failed (" + std::generic_category().message(errno) + ")";
            std::filesystem::remove(tmp);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        // Reuses ec, which is fine because the message was copied into error first.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace tovrel
