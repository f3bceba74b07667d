#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/math/Math.h"
#include "engine/scene/Engine.h"

namespace tovrel {

// The few keys held, pressed or released in a frame: a flat list, so pressing and releasing keys
// reuses its memory instead of taking a node per key.
class KeySet {
public:
    bool contains(std::string_view key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
    void insert(std::string_view key) {
        if (!contains(key)) keys_.emplace_back(key);
    }
    void erase(std::string_view key) {
        if (auto it = std::find(keys_.begin(), keys_.end(), key); it != keys_.end()) keys_.erase(it);
    }
    void clear() { keys_.clear(); }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    std::vector<std::string>::const_iterator begin() const { return keys_.begin(); }
    std::vector<std::string>::const_iterator end() const { return keys_.end(); }

private:
    std::vector<std::string> keys_;
};

// What the player did this frame: touches, keys, axes, the mouse and the screen's size.
// Backends (SdlInput, ScriptedInput) queue raw events; beginFrame turns them into this frame's
// state, so every query answers the same all through one frame. Register a backend with
// `engine.aliasSystem<Input>(backend)` and add it before the systems that read it (UI).
//
// Key names are lower case: "a".."z", "0".."9", "up", "down", "left", "right", "space", "return",
// "escape", "backspace", "tab", "left shift", "right shift", "left ctrl", "right ctrl",
// "left alt", "right alt", "f1".."f12".
class Input : public EngineSystem {
public:
    // The mouse acts as this finger while its left button is held.
    static constexpr int kMouseFingerId = 0;

    Input();

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // 0 <= i < touchCount(); ordered by the time each finger went down.
    const Touch& touch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }

    // Went down this frame / is held / was released this frame. Unknown names read false.
    bool getKeyDown(std::string_view name) const;
    bool getKey(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    bool anyKeyDown() const { return !keysDown_.empty(); }
    // The keys that went down / up this frame (for recording a run).
    const KeySet& keysDownThisFrame() const { return keysDown_; }
    const KeySet& keysUpThisFrame() const { return keysUp_; }

    // "Horizontal" (a -1, d +1), "Vertical" (s -1, w +1), each plus a controller's left stick
    // (y up) past its dead zone, within -1..1; "Mouse X" and "Mouse Y" (mouse movement this
    // frame, 0.1 per pixel, y up). Unknown axes read 0.
    float getAxis(std::string_view name) const;
    // "Fire1": the left mouse button or left ctrl. "Jump": space. "Cancel": escape or pad back.
    // "Submit": return, space or pad a.
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;

    // The arrow keys grow and shrink the sphere, so the axes leave them alone.
    // Pixels, origin bottom left.
    Vec2 mousePosition() const { return mouse_; }
    // 0 left, 1 right, 2 middle; also readable as the keys "mouse 0", "mouse 1", "mouse 2".
    bool mouseButton(int button) const;
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }

    // Window events of this frame (always false without a window).
    bool quitRequested() const { return quit_; }
    bool focusLost() const { return focusLost_; }
    bool focusGained() const { return focusGained_; }
    bool resized() const { return resized_; }
    bool hasFocus() const { return hasFocus_; }

    // Lower-case name used by the queries for an SDL key name ("Left Shift" -> "left shift").
    static std::string normalizeKeyName(std::string_view name);
    // Raw events looked at by every frame so far, those held over counted again each frame.
    std::uint64_t eventsScanned() const { return scanned_; }

protected:
    // Raw events, applied in order at the next advanceFrame(). A finger that goes down and up
    // between two frames still reads Began in one frame and Ended in the next; a key pressed and
    // released between two frames reads down (and held) in one frame and up in the next. A
    // finger or key takes one press every two frames: presses coming faster while one already
    // waits for its frame (a mouse clicked faster than the frame rate) are dropped, down and up
    // together, so what waits never grows.
    void queueTouchDown(int fingerId, Vec2 position);
    void queueTouchMove(int fingerId, Vec2 position);
    void queueTouchUp(int fingerId, Vec2 position);
    void queueTouchCancel(int fingerId);
    void queueKeyDown(std::string_view name);
    void queueKeyUp(std::string_view name);
    void queueMouseButton(int button, bool down);
    void setMousePosition(Vec2 position);
    // The left stick, -1..1 each way, y up, before the dead zone.
    void setStick(Vec2 stick) { stick_ = stick; }
    void setScreenSizeNow(int width, int height);
    // Window events for the next advanceFrame (they read true for that one frame).
    void setWindowFlags(bool quit, bool focusLost, bool focusGained, bool resized);
    // Releases every key and cancels every touch (focus lost: the key-ups never come).
    void queueReleaseAll();
    // Builds this frame's state from the queued events. Backends call it in beginFrame.
    void advanceFrame();

private:
    struct RawEvent {
        enum Kind { Down, Move, Up, Cancel, KeyDown, KeyUp } kind;
        int id = 0;
        Vec2 pos{0, 0};
        std::string key;
    };
    struct Finger {
        Touch touch;
        Vec2 lastFramePosition;
        bool ending = false;
        TouchPhase endPhase = TouchPhase::Ended;
    };
    bool keyIn(const KeySet& set, std::string_view name) const;

    std::vector<RawEvent> queue_;
    std::vector<RawEvent> carried_;  // events held over to the next frame
    // Fingers and keys whose press was dropped: their release goes with it.
    std::vector<int> droppedFingers_;
    KeySet droppedKeys_;
    std::uint64_t scanned_ = 0;
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    KeySet keysHeld_, keysDown_, keysUp_;
    // advanceFrame's working lists, kept so a frame with events allocates nothing.
    std::vector<RawEvent> events_;
    std::vector<int> begunNow_, waitingFingers_;
    KeySet keyChanged_, waitingKeys_;
    Vec2 mouse_{0, 0};
    Vec2 mouseAtLastFrame_{0, 0};
    Vec2 mouseDelta_{0, 0};
    Vec2 stick_{0, 0};
    int screenW_ = 1280, screenH_ = 720;
    bool quit_ = false, focusLost_ = false, focusGained_ = false, resized_ = false, hasFocus_ = true;
    bool pendingQuit_ = false, pendingLost_ = false, pendingGained_ = false, pendingResized_ = false;
};

}  // namespace tovrel
