/*
 * Turns a JSON timeline, or direct calls, into queued input events and plays them one frame at a
 * time. The parsing helpers check the text strictly and throw a ParseError with the JSON path of
 * the fault, which parseText turns into a one-line error. loadFile hands the parsed events to
 * addEvents, which sorts them into three lanes: by frame, by game time and by real time. Each
 * beginFrame takes what is due from the lanes, puts it back in timeline order, applies it through
 * the same queue calls a test can make, and ends with advanceFrame, which builds the state that
 * queries read.
 */
#include "engine/input/ScriptedInput.h"


#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/services/Desktop.h"
#include "engine/services/Log.h"
#include "engine/services/Printable.h"
#include "engine/services/StrictJson.h"

namespace tovrel {

namespace {
using nlohmann::json;

// Carries a fault from the parsing helpers up to parseText, the one place that catches it, so a
// helper that throws it has to be called inside that try block. The path is a JSON pointer such as
// "/events/3/tap", left empty for a fault at the root.
struct ParseError {
    std::string path, message;
};

// Fractions and negative positions are allowed, and the limits are inclusive: [1000000, -0.5]
// passes, [1000001, 0] is refused.
Vec2 readPair(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw ParseError{path, "expected [x, y] numbers"};
    Vec2 p{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e6f || std::abs(p.y) > 1e6f)
        throw ParseError{path, "expected pixel positions within 1000000 of the origin"};
    return p;
}

// A screen is whole pixels.
Vec2 readSize(const json& v, const std::string& path) {
    // The integer test comes first because the get calls after it would quietly cut a fraction:
    // 1280.5 would read as 1280. A size written 1280.0 is refused too, as JSON keeps it as a
    // floating-point number. The lower limit of 1 lets toScreen divide by a size read here.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer() ||
        v[0].get<long long>() < 1 || v[1].get<long long>() < 1 || v[0].get<long long>() > 65536 ||
        v[1].get<long long>() > 65536)
        throw ParseError{path, "expected [width, height], whole numbers of 1 to 65536 pixels"};
    return {static_cast<float>(v[0].get<long long>()), static_cast<float>(v[1].get<long long>())};
}

// Returns the name as the file spells it. isKeyName lower-cases only its own copy, so the stored
// event may still hold "Left Shift".
std::string readKey(const json& v, const std::string& path) {
    if (!v.is_string() || v.get<std::string>().empty()) throw ParseError{path, "expected a key name"};
    const std::string& name = v.get_ref<const std::string&>();
    if (!ScriptedInput::isKeyName(name))
        throw ParseError{path, "unknown key name (key names are as the keyboard labels them: \"up\", \"a\", "
                               "\"left shift\", \"f11\", \"mouse 0\")"};
    return name;
}

// A tap holds its finger down for its frame and lifts it in the next: one finger's taps on the
// same or the next frame would overlap, and the input could play them only later and later.
void refuseOverlappingTaps(const std::vector<ScriptedInput::Event>& events) {
    // Holds indexes into events rather than copies, so the sort leaves the list in file order and
    // an error can name the tap's own place in the file. Taps by time are left out, since the
    // frame they land on depends on how long frames take.
    std::vector<std::size_t> taps;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == ScriptedInput::Event::Kind::Tap && events[i].when == ScriptedInput::Event::When::Frame)
            taps.push_back(i);
    // Ordering by finger and then by frame puts each tap next to the nearest earlier one of its
    // finger, so comparing neighbours is enough. Taps on the same frame keep their file order, so
    // the later one in the file gets the blame.
    std::stable_sort(taps.begin(), taps.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(events[a].id, events[a].at) < std::pair(events[b].id, events[b].at);
    });
    for (std::size_t k = 1; k < taps.size(); ++k) {
        const auto& before = events[taps[k - 1]];
        const auto& tap = events[taps[k]];
        // Taps of one finger at frames 10 and 11 differ by 1 and are refused; at 10 and 12 the
        // finger is up in frame 11, so they pass.
        if (tap.id == before.id && tap.at - before.at <= 1)
            throw ParseError{"/events/" + std::to_string(taps[k]),
                             "the tap at frame " + std::to_string(static_cast<long long>(tap.at)) +
                                 " overlaps the one at frame " + std::to_string(static_cast<long long>(before.at)) +
                                 " (a tap is down for its frame and up in the next: leave a frame between)"};
    }
}

// Reads one event object in any field order. It counts the fields that say when and those that say
// what, and checks the counts after the loop, so a missing field and a contradictory pair are
// refused alike: "tap" with "key" makes whats 2, and an event without a moment leaves whens at 0.
ScriptedInput::Event parseEvent(const json& e, const std::string& path) {
    if (!e.is_object()) throw ParseError{path, "expected an object"};
    ScriptedInput::Event ev;
    int whens = 0, whats = 0;
    for (auto& [k, v] : e.items()) {
        std::string p = path + "/" + k;
        if (k == "frame") {
            if (!v.is_number_integer() || v.get<long long>() < 1)
                throw ParseError{p, "expected a frame number of 1 or more"};
            ev.when = ScriptedInput::Event::When::Frame;
            // Frames and seconds share one double field, which lets every lane use the same
            // comparison; whole frame numbers are exact in a double up to 2^53.
            ev.at = static_cast<double>(v.get<long long>());
            ++whens;
        } else if (k == "time" || k == "realTime") {
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
                throw ParseError{p, "expected seconds of 0 or more"};
            ev.when = k == "time" ? ScriptedInput::Event::When::Time : ScriptedInput::Event::When::RealTime;
            ev.at = v.get<double>();
            ++whens;
        } else if (k == "tap") {
            ev.kind = ScriptedInput::Event::Kind::Tap;
            ev.pos = readPair(v, p);
            ++whats;
        } else if (k == "key" || k == "keyDown" || k == "keyUp") {
            ev.kind = k == "key"       ? ScriptedInput::Event::Kind::Key
                      : k == "keyDown" ? ScriptedInput::Event::Kind::KeyDown
                                       : ScriptedInput::Event::Kind::KeyUp;
            ev.key = readKey(v, p);
            ++whats;
        } else if (k == "window") {
            const std::string w = v.is_string() ? v.get<std::string>() : "";
            if (w == "focusLost")
                ev.kind = ScriptedInput::Event::Kind::FocusLost;
            else if (w == "focusGained")
                ev.kind = ScriptedInput::Event::Kind::FocusGained;
            else
                throw ParseError{p, "expected \"focusLost\" or \"focusGained\""};
            ++whats;
        } else if (k == "screen") {
            ev.kind = ScriptedInput::Event::Kind::Screen;
            ev.pos = readSize(v, p);
            ++whats;
        } else if (k == "touch") {
            if (!v.is_object()) throw ParseError{p, "expected an object with id, phase and pos"};
            bool havePhase = false, havePos = false;
            for (auto& [tk, tv] : v.items()) {
                std::string tp = p + "/" + tk;
                if (tk == "id") {
                    if (!tv.is_number_integer() || tv.get<long long>() < 1 || tv.get<long long>() > 1000)
                        throw ParseError{tp, "expected a touch id from 1 to 1000"};
                    // A touch without an id keeps the Event default of finger 1, the same finger
                    // that taps use.
                    ev.id = tv.get<int>();
                } else if (tk == "phase") {
                    std::string ph = tv.is_string() ? tv.get<std::string>() : "";
                    if (ph == "began")
                        ev.kind = ScriptedInput::Event::Kind::TouchBegan;
                    else if (ph == "moved")
                        ev.kind = ScriptedInput::Event::Kind::TouchMoved;
                    else if (ph == "ended")
                        ev.kind = ScriptedInput::Event::Kind::TouchEnded;
                    else if (ph == "canceled")
                        ev.kind = ScriptedInput::Event::Kind::TouchCanceled;
                    else
                        throw ParseError{tp, "expected \"began\", \"moved\", \"ended\" or \"canceled\""};
                    havePhase = true;
                } else if (tk == "pos") {
                    ev.pos = readPair(tv, tp);
                    havePos = true;
                } else {
                    throw ParseError{tp, "unknown field (expected id, phase, pos)"};
                }
            }
            // Checked after the loop because fields may come in any order. Without a phase the
            // event would keep its default kind and play as a tap.
            if (!havePhase) throw ParseError{p, "missing \"phase\""};
            // A canceled touch may leave out its position, as cancelTouch takes only the id.
            if (!havePos && ev.kind != ScriptedInput::Event::Kind::TouchCanceled)
                throw ParseError{p, "missing \"pos\""};
            ++whats;
        } else {
            throw ParseError{p,
                             "unknown field (expected frame, time or realTime and one of tap, key, keyDown, "
                             "keyUp, touch, screen, window)"};
        }
    }
    if (whens != 1) throw ParseError{path, "expected exactly one of \"frame\", \"time\", \"realTime\""};
    if (whats != 1) throw ParseError{path, "expected exactly one of tap, key, keyDown, keyUp, touch, screen, window"};
    return ev;
}
}  // namespace

// The timeline's own screen starts equal to the given size, so positions play unscaled until a
// file, a screen event or a window changes it. The lists reserve room for eight entries, so frames
// with few events need not allocate.
ScriptedInput::ScriptedInput(int width, int height)
    : timelineScreen_(static_cast<float>(width), static_cast<float>(height)) {
    setScreenSizeNow(width, height);
    due_.reserve(8);
    liftNow_.reserve(8);
    liftNext_.reserve(8);
}

// A size of zero or less is ignored and the last good one stays. Once a window has been followed,
// screen sizes from the timeline change only how positions are scaled, not the screen that queries
// report.
void ScriptedInput::followScreen(int width, int height) {
    if (width <= 0 || height <= 0) return;
    followedScreen_ = Vec2(static_cast<float>(width), static_cast<float>(height));
    setScreenSizeNow(width, height);
}

Vec2 ScriptedInput::toScreen(Vec2 p) const {
    if (!followedScreen_ || timelineScreen_.x <= 0 || timelineScreen_.y <= 0) return p;
    // Scales each axis by itself. With a 1280x720 timeline in a 1920x1080 window both factors are
    // 1.5, so [900, 300] lands at (1350, 450).
    return p * (*followedScreen_ / timelineScreen_);
}

// Returns the events in file order. A file without "events" is valid and gives an empty list. The
// fields are read one after another, so screen and frameTimes may already be set when a later
// field fails: use them only when events come back.
std::optional<std::vector<ScriptedInput::Event>> ScriptedInput::parseText(const std::string& text,
                                                                          const std::string& source, std::string& error,
                                                                          std::optional<Vec2>* screen,
                                                                          std::vector<float>* frameTimes) {
    json root;
    strict_json::Failure failure;
    if (!strict_json::parse(text, root, failure)) {
        error = printable(source + ": " + (failure.pointer.empty() ? "" : failure.pointer + ": ") + failure.message);
        return std::nullopt;
    }
    try {
        if (!root.is_object()) throw ParseError{"", "expected an object at the root"};
        if (!root.contains("version")) throw ParseError{"/version", "missing (expected 1)"};
        if (!root["version"].is_number_integer() || root["version"].get<long long>() != 1)
            throw ParseError{"/version", "unsupported version (expected 1)"};
        std::vector<Event> events;
        for (auto& [k, v] : root.items()) {
            if (k == "version") continue;
            if (k == "screen") {
                Vec2 s = readSize(v, "/screen");
                if (screen) *screen = s;
            } else if (k == "frameTimes") {
                if (!v.is_array()) throw ParseError{"/frameTimes", "expected an array of seconds"};
                std::vector<float> times;
                times.reserve(v.size());
                for (size_t i = 0; i < v.size(); ++i) {
                    const json& t = v[i];
                    // Judged as a double, before the value is narrowed to float. Zero is allowed,
                    // and one bad entry refuses the whole file.
                    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0 || t.get<double>() > 10)
                        throw ParseError{"/frameTimes/" + std::to_string(i), "expected seconds from 0 to 10"};
                    times.push_back(t.get<float>());
                }
                if (frameTimes) *frameTimes = std::move(times);
            } else if (k == "scene") {
                // The scene, seed and outcome are only checked for their type here; their values
                // are not kept.
                if (!v.is_string()) throw ParseError{"/scene", "expected a scene name"};
            } else if (k == "seed") {
                if (!v.is_number_unsigned()) throw ParseError{"/seed", "expected a seed of 0 or more"};
            } else if (k == "outcome") {
                if (!v.is_object()) throw ParseError{"/outcome", "expected an object"};
            } else if (k == "events") {
                if (!v.is_array()) throw ParseError{"/events", "expected an array"};
                for (size_t i = 0; i < v.size(); ++i)
                    events.push_back(parseEvent(v[i], "/events/" + std::to_string(i)));
                refuseOverlappingTaps(events);
            } else {
                throw ParseError{"/" + k,
                                 "unknown field (expected version, screen, events, frameTimes, scene, seed, outcome)"};
            }
        }
        return events;
    } catch (const ParseError& e) {
        error = printable(source + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.message);
        return std::nullopt;
    }
}

std::optional<std::vector<ScriptedInput::Event>> ScriptedInput::parseFile(const std::filesystem::path& file,
                                                                          std::string& error,
                                                                          std::optional<Vec2>* screen,
                                                                          std::vector<float>* frameTimes) {
    std::string text, why;
    if (!strict_json::readFile(file, kMaxFileBytes, text, why)) {
        error = printable(file.string() + ": " + why);
        return std::nullopt;
    }
    return parseText(text, file.string(), error, screen, frameTimes);
}

// Parses into locals first, so a file that fails leaves this object as it was. A file that loads
// replaces the frame times, even with none, but its events join those still waiting from earlier
// calls.
bool ScriptedInput::loadFile(const std::filesystem::path& file, std::string* errorOut) {
    std::string error;
    std::optional<Vec2> screen;
    std::vector<float> times;
    auto events = parseFile(file, error, &screen, &times);
    if (!events) {
        // A caller that takes the error reports it itself; once is enough.
        if (errorOut)
            *errorOut = error;
        else
            log::info("Input script " + error);
        return false;
    }
    if (screen) {
        timelineScreen_ = *screen;
        if (!followedScreen_) setScreenSizeNow(static_cast<int>(screen->x), static_cast<int>(screen->y));
    }
    frameTimes_ = std::move(times);
    addEvents(std::move(*events));
    return true;
}

// Mouse and controller names are settled before the desktop libraries are asked for, so a timeline
// using only those never loads them. If the libraries can't be had, every keyboard name is
// refused.
bool ScriptedInput::isKeyName(std::string_view name) {
    const std::string n = normalizeKeyName(name);
    if (n == "mouse 0" || n == "mouse 1" || n == "mouse 2") return true;
    // Game controller buttons, as SdlInput names them.
    for (const char* pad : {"pad a", "pad b", "pad x", "pad y", "pad back", "pad start", "pad left shoulder",
                            "pad right shoulder", "pad up", "pad down", "pad left", "pad right", "pad stick up",
                            "pad stick down", "pad stick left", "pad stick right"})
        if (n == pad) return true;
    // The names the window's keyboard reports, as SDL spells them (case aside). Only a timeline
    // with keys asks, so only it loads the desktop libraries.
    const DesktopLibraries* desktop = desktop::get();
    return desktop && desktop->isKeyName(n);
}

void ScriptedInput::addEvents(std::vector<Event> events) {
    // Each kind of moment is kept sorted, so a frame looks only at the events that are due.
    for (Event& e : events) {
        // The lane index is the value of Event::When, and beginFrame's now array follows the same
        // order: Frame, Time, RealTime. Reordering the enum means reordering that array.
        Lane& lane = lanes_[static_cast<int>(e.when)];
        // The sequence number runs across all lanes and all calls, so events from different lanes
        // can later be put back in the order they were given.
        lane.events.push_back(Pending{std::move(e), nextSeq_++});
    }
    for (Lane& lane : lanes_) {
        // Sorts only from next onward, because entries before it have been applied and must not
        // move back among the waiting ones. An event added for a moment already past sorts to the
        // front and fires in the next beginFrame.
        std::stable_sort(lane.events.begin() + static_cast<std::ptrdiff_t>(lane.next), lane.events.end(),
                         [](const Pending& a, const Pending& b) { return a.event.at < b.event.at; });
    }
}

size_t ScriptedInput::pendingEvents() const {
    size_t n = 0;
    for (const Lane& lane : lanes_) n += lane.events.size() - lane.next;
    return n;
}

// Queues both halves at once and leaves it to the input to hold the up until the frame after the
// down. Positions given to this and the other direct calls are pixels of the current screen; only
// timeline events go through toScreen.
void ScriptedInput::tap(float x, float y, int id) {
    queueTouchDown(id, {x, y});
    queueTouchUp(id, {x, y});
}
void ScriptedInput::pressKey(const std::string& name) {
    queueKeyDown(name);
    queueKeyUp(name);
}
void ScriptedInput::keyDown(const std::string& name) { queueKeyDown(name); }
void ScriptedInput::keyUp(const std::string& name) { queueKeyUp(name); }
void ScriptedInput::beginTouch(int id, Vec2 p) { queueTouchDown(id, p); }
void ScriptedInput::moveTouch(int id, Vec2 p) { queueTouchMove(id, p); }
void ScriptedInput::endTouch(int id, Vec2 p) { queueTouchUp(id, p); }
void ScriptedInput::cancelTouch(int id) { queueTouchCancel(id); }

void ScriptedInput::apply(const Event& e) {
    switch (e.kind) {
        case Event::Kind::Tap: {
            // Scaled once, when the tap fires, and kept in the lift, so the finger goes up exactly
            // where it went down even if the screen changes in between.
            const Vec2 p = toScreen(e.pos);
            auto lifting = [&](const std::vector<Lift>& lifts) {
                return std::any_of(lifts.begin(), lifts.end(), [&](const Lift& l) { return l.id == e.id; });
            };
            // The finger is busy if it is being lifted in this frame or was put down in it. Two
            // taps at times 1.000 and 1.001 can fall due in the same frame: the first enters
            // liftNext_ and the second takes this branch.
            if (lifting(liftNow_) || lifting(liftNext_)) {
                tap(p.x, p.y, e.id);  // its finger is still busy (taps by time): the input holds it over
                break;
            }
            // The up is queued in the frame after the down's, not held over by the input behind it.
            queueTouchDown(e.id, p);
            liftNext_.push_back({e.id, p});
            break;
        }
        case Event::Kind::Key:
            pressKey(e.key);
            break;
        case Event::Kind::KeyDown:
            keyDown(e.key);
            break;
        case Event::Kind::KeyUp:
            keyUp(e.key);
            break;
        case Event::Kind::TouchBegan:
            beginTouch(e.id, toScreen(e.pos));
            break;
        case Event::Kind::TouchMoved:
            moveTouch(e.id, toScreen(e.pos));
            break;
        case Event::Kind::TouchEnded:
            endTouch(e.id, toScreen(e.pos));
            break;
        case Event::Kind::TouchCanceled:
            cancelTouch(e.id);
            break;
        case Event::Kind::Screen:
            // Positions of events applied after this one are scaled from the new size, including
            // later events of the same frame.
            timelineScreen_ = e.pos;
            if (!followedScreen_) setScreenSizeNow(static_cast<int>(e.pos.x), static_cast<int>(e.pos.y));
            break;
        case Event::Kind::FocusLost:
            signalFocusLost();
            break;
        case Event::Kind::FocusGained:
            signalFocusGained();
            break;
    }
}

void ScriptedInput::beginFrame(Engine& engine) {
    const double frame = static_cast<double>(engine.frameCount());
    const double gameTime = engine.time().gameTimeExact();
    const double realTime = engine.time().realTime();
    // The small margin absorbs rounding in summed time steps: ten steps of 0.1 add up to just
    // under 1.0, yet an event at 1.0 should fire then and not a frame later. Frame numbers are
    // whole and need none.
    const double now[3] = {frame, gameTime + 1e-9, realTime + 1e-9};
    due_.clear();
    // Last frame's taps are lifted before anything new is queued, so a finger's up comes ahead of
    // a new down in the same frame.
    for (const Lift& lift : liftNow_) queueTouchUp(lift.id, lift.pos);
    for (int k = 0; k < 3; ++k) {
        Lane& lane = lanes_[k];
        // due_ points into the lanes' storage, so nothing may add to or erase from a lane until
        // the loop that applies the events is done.
        while (lane.next < lane.events.size() && lane.events[lane.next].event.at <= now[k])
            due_.push_back(&lane.events[lane.next++]);
    }
    // Events due together apply in the order the timeline gave them.
    std::sort(due_.begin(), due_.end(), [](const Pending* a, const Pending* b) { return a->seq < b->seq; });
    for (const Pending* p : due_) apply(p->event);
    // Cleared only after the events are applied, because a tap looks here to see whether its
    // finger is still being lifted.
    liftNow_.clear();
    for (Lane& lane : lanes_) {
        // Drop what has been applied once it is most of the storage, so long runs stay small.
        if (lane.next > 0 && lane.next * 2 >= lane.events.size()) {
            // With 8 stored events this runs once 4 are applied. Waiting for half keeps the cost
            // of moving the rest low, as each erase moves no more events than it removes.
            lane.events.erase(lane.events.begin(), lane.events.begin() + static_cast<std::ptrdiff_t>(lane.next));
            lane.next = 0;
        }
    }
    // Read after the events are applied, since a focus event of this frame sets these flags too.
    // They are cleared below, so each signal reads true for one frame.
    setWindowFlags(quitNext_, lostNext_, gainedNext_, false);
    // Queued behind this frame's events, so a key pressed in the same frame as the focus loss is
    // released as well.
    if (lostNext_) queueReleaseAll();
    quitNext_ = lostNext_ = gainedNext_ = false;
    advanceFrame();
    // The taps put down in this frame become the ones to lift in the next, and the list just
    // cleared is reused for new taps, both keeping their memory.
    std::swap(liftNow_, liftNext_);
}

}  // namespace tovrel
