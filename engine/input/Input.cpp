/*
 * Turns raw touch, key and window events, which arrive at any time, into a state that holds still
 * for one frame. The queue functions only store events; advanceFrame applies them in order and
 * rebuilds the touches, the key sets and the window flags that the getters read. A finger or key
 * makes at most one press or release per frame, and what does not fit is carried to the next
 * frame, so a tap shorter than a frame is still seen going down and then up. Call advanceFrame
 * once per frame, before anything reads the input.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tovrel {

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Canceled:
            return "canceled";
    }
    // Reached only by a value outside the enum's listed phases.
    return "?";
}

// Queued names and the names asked for in getKey and its siblings both pass through here, so a
// queued "Enter" answers to "RETURN".
std::string Input::normalizeKeyName(std::string_view name) {
    std::string out(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (out == "enter") out = "return";
    return out;
}

// Room for a busy frame's events from the start: a tap allocates nothing.
Input::Input() {
    constexpr std::size_t kEvents = 16;
    queue_.reserve(kEvents);
    carried_.reserve(kEvents);
    droppedFingers_.reserve(kEvents);
    events_.reserve(kEvents);
    fingers_.reserve(kEvents);
    touches_.reserve(kEvents);
    begunNow_.reserve(kEvents);
    waitingFingers_.reserve(kEvents);
}

bool Input::keyIn(const KeySet& set, std::string_view name) const {
    // In most frames no key changes, and this saves building the normalized string.
    if (set.empty()) return false;
    return set.count(normalizeKeyName(name)) != 0;
}

bool Input::getKeyDown(std::string_view name) const { return keyIn(keysDown_, name); }
bool Input::getKey(std::string_view name) const { return keyIn(keysHeld_, name); }
bool Input::getKeyUp(std::string_view name) const { return keyIn(keysUp_, name); }

bool Input::mouseButton(int button) const {
    // Other buttons can be queued, but they are readable only as keys, such as "mouse 3".
    if (button < 0 || button > 2) return false;
    return keysHeld_.count("mouse " + std::to_string(button)) != 0;
}

namespace {
// A resting stick rarely reads exactly 0; past the dead zone the value rises from 0 again, so
// there is no jump at its edge.
float pastDeadZone(float v) {
    constexpr float kDeadZone = 0.2f;
    const float a = std::abs(v);
    if (a <= kDeadZone) return 0;
    return std::copysign(std::min(1.0f, (a - kDeadZone) / (1 - kDeadZone)), v);
}
}  // namespace

// Axis names are matched exactly, case included, and an unknown one reads 0. The key names given
// to held() skip normalizing, so they must be written in lower case.
float Input::getAxis(std::string_view name) const {
    auto held = [&](const char* k) { return keysHeld_.count(k) != 0; };
    auto keysAndStick = [&](const char* minus, const char* plus, float stick) {
        // Keys add to the stick and the sum is clamped. A stick at 0.6 gives (0.6 - 0.2) / 0.8 =
        // 0.5; with the minus key held as well the axis reads -0.5. Both keys together cancel out.
        float v = pastDeadZone(stick);
        if (held(minus)) v -= 1;
        if (held(plus)) v += 1;
        return std::clamp(v, -1.0f, 1.0f);
    };
    if (name == "Horizontal") return keysAndStick("a", "d", stick_.x);
    if (name == "Vertical") return keysAndStick("s", "w", stick_.y);
    // Mouse axes are this frame's movement, scaled and not clamped: a delta of 30 reads 3.
    if (name == "Mouse X") return mouseDelta_.x * 0.1f;
    if (name == "Mouse Y") return mouseDelta_.y * 0.1f;
    return 0;
}

namespace {
// Gives the key in slot 0, 1 or 2 of a named button. Null marks an empty slot, which the loops
// below skip, so a fourth key for a button needs longer loops too.
const char* buttonKey(std::string_view name, int which) {
    if (name == "Fire1") return which == 0 ? "mouse 0" : "left ctrl";
    if (name == "Fire2") return which == 0 ? "mouse 1" : "left alt";
    if (name == "Jump") return which == 0 ? "space" : nullptr;
    if (name == "Cancel") return which == 0 ? "escape" : which == 1 ? "pad back" : nullptr;
    if (name == "Submit") return which == 0 ? "return" : which == 1 ? "space" : "pad a";
    return nullptr;
}
}  // namespace

bool Input::getButton(std::string_view name) const {
    for (int i = 0; i < 3; ++i)
        if (const char* k = buttonKey(name, i); k && keysHeld_.count(k)) return true;
    return false;
}
bool Input::getButtonDown(std::string_view name) const {
    for (int i = 0; i < 3; ++i)
        if (const char* k = buttonKey(name, i); k && keysDown_.count(k)) return true;
    return false;
}
// Each key counts for itself: letting go of space while return is held reports Submit as up,
// though getButton stays true.
bool Input::getButtonUp(std::string_view name) const {
    for (int i = 0; i < 3; ++i)
        if (const char* k = buttonKey(name, i); k && keysUp_.count(k)) return true;
    return false;
}

void Input::queueTouchDown(int id, Vec2 p) { queue_.push_back({RawEvent::Down, id, p, {}}); }
void Input::queueTouchMove(int id, Vec2 p) { queue_.push_back({RawEvent::Move, id, p, {}}); }
void Input::queueTouchUp(int id, Vec2 p) { queue_.push_back({RawEvent::Up, id, p, {}}); }
// A cancel carries no position; advanceFrame leaves the finger where it last was.
void Input::queueTouchCancel(int id) { queue_.push_back({RawEvent::Cancel, id, {}, {}}); }
void Input::queueKeyDown(std::string_view name) {
    queue_.push_back({RawEvent::KeyDown, 0, {}, normalizeKeyName(name)});
}
void Input::queueKeyUp(std::string_view name) { queue_.push_back({RawEvent::KeyUp, 0, {}, normalizeKeyName(name)}); }
void Input::queueMouseButton(int button, bool down) {
    std::string k = "mouse " + std::to_string(button);
    if (down)
        queueKeyDown(k);
    else
        queueKeyUp(k);
}
void Input::setMousePosition(Vec2 p) { mouse_ = p; }
// The new size holds at once, but the resized flag shows only after the next advanceFrame. Sizes
// of zero or less and an unchanged size are ignored.
void Input::setScreenSizeNow(int w, int h) {
    if (w > 0 && h > 0 && (w != screenW_ || h != screenH_)) {
        screenW_ = w;
        screenH_ = h;
        pendingResized_ = true;
    }
}
void Input::setWindowFlags(bool quit, bool lost, bool gained, bool resized) {
    // Flags add up over several calls until advanceFrame takes them, so a later call with false
    // does not wipe out an earlier event.
    pendingQuit_ = pendingQuit_ || quit;
    pendingLost_ = pendingLost_ || lost;
    pendingGained_ = pendingGained_ || gained;
    pendingResized_ = pendingResized_ || resized;
    if (lost) hasFocus_ = false;
    if (gained) hasFocus_ = true;
}

void Input::queueReleaseAll() {
    // The dropped lists swallow the next release of their finger or key, so they are emptied
    // first; otherwise the releases queued below could be swallowed too.
    droppedFingers_.clear();
    droppedKeys_.clear();
    for (auto& f : fingers_) queue_.push_back({RawEvent::Cancel, f.touch.fingerId, {}, {}});
    for (auto& k : keysHeld_) queue_.push_back({RawEvent::KeyUp, 0, {}, k});
}

void Input::advanceFrame() {
    // Fingers that ended last frame leave now.
    std::erase_if(fingers_, [](const Finger& f) { return f.ending; });
    keysDown_.clear();
    keysUp_.clear();
    // Saved before any event is applied, so the delta covers the whole frame: moves from 10 to 14
    // to 20 give 10.
    for (auto& f : fingers_) f.lastFramePosition = f.touch.position;

    std::vector<RawEvent>& events = events_;
    events.clear();
    // Carried events are older and go first, which keeps each finger's and key's order. They are
    // moved out and carried_ is emptied because the loop below fills it again for the next frame.
    events.insert(events.end(), std::make_move_iterator(carried_.begin()), std::make_move_iterator(carried_.end()));
    const std::size_t fresh = carried_.size();  // the events from here on are this frame's own
    carried_.clear();
    events.insert(events.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();

    auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::vector<int>& begunNow = begunNow_;
    KeySet& keyChanged = keyChanged_;
    // Once an event of a finger or key waits for the next frame, its later events wait too.
    std::vector<int>& waitingFingers = waitingFingers_;
    KeySet& waitingKeys = waitingKeys_;
    begunNow.clear();
    keyChanged.clear();
    waitingFingers.clear();
    waitingKeys.clear();
    scanned_ += events.size();
    for (std::size_t index = 0; index < events.size(); ++index) {
        RawEvent& e = events[index];
        const bool isKey = e.kind == RawEvent::KeyDown || e.kind == RawEvent::KeyUp;
        bool carrying = false;
        if (index >= fresh) {
            // The release (and moves) of a press that was dropped go with it.
            if (isKey ? droppedKeys_.contains(e.key) : has(droppedFingers_, e.id)) {
                if (isKey && e.kind == RawEvent::KeyUp) droppedKeys_.erase(e.key);
                if (!isKey && (e.kind == RawEvent::Up || e.kind == RawEvent::Cancel)) std::erase(droppedFingers_, e.id);
                continue;
            }
        }
        // Two taps of a key queued in one frame (down, up, down, up) spread over four frames: down
        // in 1, up in 2, down in 3, up in 4. A third tap in that same frame finds a press already
        // waiting and is dropped with its release.
        if (isKey ? waitingKeys.contains(e.key) : has(waitingFingers, e.id)) {
            // One press may wait for its frame; another coming behind it is dropped.
            const bool press = e.kind == RawEvent::Down || e.kind == RawEvent::KeyDown;
            // Only this frame's own events can be dropped here; a carried press was already
            // accepted and keeps its place.
            if (press && index >= fresh && std::any_of(carried_.begin(), carried_.end(), [&](const RawEvent& c) {
                    return c.kind == e.kind && (isKey ? c.key == e.key : c.id == e.id);
                })) {
                if (isKey)
                    droppedKeys_.insert(e.key);
                else
                    droppedFingers_.push_back(e.id);
                continue;
            }
            carried_.push_back(std::move(e));
            continue;
        }
        // Skips fingers that are ending, so a new down is not taken for a move of the old touch.
        // Key events run this search too, but their cases never use the result.
        auto finger = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.touch.fingerId == e.id && !f.ending; });
        switch (e.kind) {
            case RawEvent::Down:
                if (finger != fingers_.end()) {
                    finger->touch.position = e.pos;  // a second down for a held finger is a move
                    break;
                }
                if (std::any_of(fingers_.begin(), fingers_.end(),
                                [&](const Finger& f) { return f.touch.fingerId == e.id; })) {
                    // The same finger ended this frame: it comes back down next frame.
                    carrying = true;
                    carried_.push_back(std::move(e));
                    break;
                }
                fingers_.push_back({Touch{e.id, e.pos, {0, 0}, TouchPhase::Began}, e.pos, false, TouchPhase::Ended});
                begunNow.push_back(e.id);
                break;
            case RawEvent::Move:
                // A move in the frame of the down shifts the start: down at 10 and move to 15
                // shows as Began at 15 with no delta.
                if (finger != fingers_.end()) finger->touch.position = e.pos;
                break;
            case RawEvent::Up:
            case RawEvent::Cancel:
                if (finger == fingers_.end()) break;
                if (has(begunNow, e.id)) {
                    // Began this frame: it has to be seen as Began before it ends.
                    carrying = true;
                    carried_.push_back(std::move(e));
                    break;
                }
                if (e.kind == RawEvent::Up) finger->touch.position = e.pos;
                // The finger stays in the list for this frame so that its last phase can be read;
                // the next advanceFrame removes it.
                finger->ending = true;
                finger->endPhase = e.kind == RawEvent::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                break;
            case RawEvent::KeyDown:
                if (keysHeld_.count(e.key)) break;  // repeat
                // The key already went up this frame. Pressing it now would make getKeyDown and
                // getKeyUp both true and hide the order.
                if (keyChanged.count(e.key)) {
                    carrying = true;
                    carried_.push_back(std::move(e));
                    break;
                }
                keysHeld_.insert(e.key);
                keysDown_.insert(e.key);
                keyChanged.insert(e.key);
                break;
            case RawEvent::KeyUp:
                if (!keysHeld_.count(e.key)) break;
                // Pressed in this same frame, so the release waits and getKey is true for at least
                // one frame.
                if (keyChanged.count(e.key)) {
                    carrying = true;
                    carried_.push_back(std::move(e));
                    break;
                }
                keysHeld_.erase(e.key);
                keysUp_.insert(e.key);
                keyChanged.insert(e.key);
                break;
        }
        if (carrying) {
            // The event has been moved into carried_, so its key must be read from there; the
            // string left in e is unspecified.
            if (isKey)
                waitingKeys.insert(carried_.back().key);
            else
                if (!has(waitingFingers, carried_.back().id)) waitingFingers.push_back(carried_.back().id);
        }
    }

    touches_.clear();
    // Rebuilt from scratch each frame, with one touch per finger id, since a down is refused while
    // that id is still in the list.
    for (auto& f : fingers_) {
        Touch& t = f.touch;
        if (has(begunNow, t.fingerId)) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = {0, 0};
        } else {
            // An Up has already stored its own position, so the last stretch of a swipe counts in
            // the delta of the Ended touch.
            t.deltaPosition = t.position - f.lastFramePosition;
            if (f.ending)
                t.phase = f.endPhase;
            else
                t.phase =
                    (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        touches_.push_back(t);
    }

    // Each flag is visible for exactly one frame; what arrives after this point shows in the next.
    quit_ = pendingQuit_;
    focusLost_ = pendingLost_;
    focusGained_ = pendingGained_;
    resized_ = pendingResized_;
    pendingQuit_ = pendingLost_ = pendingGained_ = pendingResized_ = false;

    // The mouse position bypasses the queue, so of several positions set between two frames only
    // the last one counts.
    mouseDelta_ = mouse_ - mouseAtLastFrame_;
    mouseAtLastFrame_ = mouse_;
}

}  // namespace tovrel
