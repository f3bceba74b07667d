#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace tovrel {

// Input for headless runs and tests: a timeline of touches and keys by frame or by time, and a
// programmatic API that queues events for the next frame.
//
// File format (`--input FILE`):
//   {"version": 1, "screen": [1280, 720],
//    "events": [
//      {"frame": 10, "tap": [900, 300]},                 // touch down this frame, up the next
//                                                        // (so one finger's taps are 2 frames apart)
//      {"time": 1.5, "key": "up"},                       // key down this frame, up the next
//      {"frame": 20, "keyDown": "left shift"}, {"frame": 30, "keyUp": "left shift"},
//      {"frame": 40, "touch": {"id": 1, "phase": "began", "pos": [100, 100]}},
//      {"frame": 41, "touch": {"id": 1, "phase": "moved", "pos": [160, 100]}},
//      {"frame": 42, "touch": {"id": 1, "phase": "ended", "pos": [160, 100]}},
//      {"realTime": 3.0, "screen": [1920, 1080]},
//      {"frame": 50, "window": "focusLost"}, {"frame": 80, "window": "focusGained"}],
//    "frameTimes": [0.016, 0.017, 0.033],
//    "scene": "Level1", "seed": 1, "outcome": {...}}
// "frame" counts the engine's frames from 1 (the first frame run is frame 1); "time" is game
// seconds, "realTime" unscaled seconds, both as read at the start of the frame (the first frame
// whose start reaches the time fires the event). Touch phases: "began", "moved", "ended",
// "canceled". Touch ids are 1 to 1000 (0 is the mouse). Positions are pixels, origin bottom left.
// "frameTimes" (optional) are the real seconds of frames 1, 2, ...: a run that follows them steps
// the engine exactly as the recorded run did. "scene", "seed" and "outcome" describe a recorded
// run (InputRecorder) and are read by the game, not by this class.
class ScriptedInput : public Input {
public:
    struct Event {
        enum class When { Frame, Time, RealTime } when = When::Frame;
        double at = 0;  // frame number or seconds
        enum class Kind {
            Tap,
            Key,
            KeyDown,
            KeyUp,
            TouchBegan,
            TouchMoved,
            TouchEnded,
            TouchCanceled,
            Screen,
            FocusLost,
            FocusGained
        } kind = Kind::Tap;
        int id = 1;
        Vec2 pos{0, 0};  // or the screen size
        std::string key;
    };

    explicit ScriptedInput(int width = 1280, int height = 720);

    // Reads a timeline file. On failure returns nothing and sets `error` to one line naming the
    // file and the JSON path of the fault ("run.json: /events/3/tap: expected [x, y]").
    static std::optional<std::vector<Event>> parseFile(const std::filesystem::path& file, std::string& error,
                                                       std::optional<Vec2>* screen = nullptr,
                                                       std::vector<float>* frameTimes = nullptr);
    static std::optional<std::vector<Event>> parseText(const std::string& text, const std::string& sourceName,
                                                       std::string& error, std::optional<Vec2>* screen = nullptr,
                                                       std::vector<float>* frameTimes = nullptr);
    // Loads a file into this backend (screen size included); false and a log line on failure.
    bool loadFile(const std::filesystem::path& file, std::string* error = nullptr);
    void addEvents(std::vector<Event> events);
    // The file's real frame times (empty when it gives none).
    const std::vector<float>& frameTimes() const { return frameTimes_; }
    // Events not fired yet.
    size_t pendingEvents() const;
    // The frame or time of the last event, so a headless run knows when the script is over.
    bool finished() const { return pendingEvents() == 0; }
    // A name a timeline may use for a key: what the keyboard reports ("up", "left shift", "f11",
    // "page down"), "mouse 0" to "mouse 2", or a controller button ("pad a", "pad start", ...;
    // see SdlInput), in any case.
    static bool isKeyName(std::string_view name);
    // Timelines larger than this are refused rather than read.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // Queue for the next frame.
    void tap(float x, float y, int fingerId = 1);  // down next frame, up the frame after
    void pressKey(const std::string& name);  // down next frame, up the frame after
    void keyDown(const std::string& name);
    void keyUp(const std::string& name);
    void beginTouch(int fingerId, Vec2 position);
    void moveTouch(int fingerId, Vec2 position);
    void endTouch(int fingerId, Vec2 position);
    void cancelTouch(int fingerId);
    void setMouse(Vec2 position) { setMousePosition(position); }
    void setScreenSize(int width, int height) { setScreenSizeNow(width, height); }
    // In a window: the screen is the window's from now on, and the timeline's positions are
    // scaled from the timeline's own screen to it, so a timeline plays the same in any window.
    void followScreen(int width, int height);
    // Window events for the next frame only.
    void signalFocusLost() { lostNext_ = true; }
    void signalFocusGained() { gainedNext_ = true; }
    void signalQuit() { quitNext_ = true; }

    void beginFrame(Engine& engine) override;

private:
    void apply(const Event& e);

    struct Pending {
        Event event;
        uint64_t seq;  // place in the timeline, for events due in the same frame
    };
    struct Lane {
        std::vector<Pending> events;  // sorted by `at`
        size_t next = 0;              // the first not yet applied
    };
    Lane lanes_[3];  // by Event::When
    std::vector<const Pending*> due_;
    // Taps whose finger goes up in this frame, and those whose finger goes down in it.
    struct Lift {
        int id;
        Vec2 pos;
    };
    std::vector<Lift> liftNow_, liftNext_;
    uint64_t nextSeq_ = 0;
    std::vector<float> frameTimes_;
    Vec2 timelineScreen_;                 // the screen the timeline's positions are for
    std::optional<Vec2> followedScreen_;  // the window's, once followScreen is called
    Vec2 toScreen(Vec2 timelinePosition) const;
    bool lostNext_ = false, gainedNext_ = false, quitNext_ = false;
};

}  // namespace tovrel
