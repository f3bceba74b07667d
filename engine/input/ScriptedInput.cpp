#include "engine/input/ScriptedInput.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
using nlohmann::json;

struct ParseError {
    std::string path, message;
};

Vec2 readPair(const json& v, const std::string& path, bool positive = false) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw ParseError{path, "expected [x, y] numbers"};
    Vec2 p{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw ParseError{path, "expected finite numbers"};
    if (positive && (p.x < 1 || p.y < 1 || p.x > 65536 || p.y > 65536))
        throw ParseError{path, "expected a size of 1 to 65536 pixels"};
    return p;
}

std::string readKey(const json& v, const std::string& path) {
    if (!v.is_string() || v.get<std::string>().empty()) throw ParseError{path, "expected a key name"};
    return v.get<std::string>();
}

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
        } else if (k == "screen") {
            ev.kind = ScriptedInput::Event::Kind::Screen;
            ev.pos = readPair(v, p, true);
            ++whats;
        } else if (k == "touch") {
            if (!v.is_object()) throw ParseError{p, "expected an object with id, phase and pos"};
            bool havePhase = false, havePos = false;
            for (auto& [tk, tv] : v.items()) {
                std::string tp = p + "/" + tk;
                if (tk == "id") {
                    if (!tv.is_number_integer() || tv.get<long long>() < 1 || tv.get<long long>() > 1000)
                        throw ParseError{tp, "expected a touch id from 1 to 1000"};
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
            if (!havePhase) throw ParseError{p, "missing \"phase\""};
            if (!havePos && ev.kind != ScriptedInput::Event::Kind::TouchCanceled)
                throw ParseError{p, "missing \"pos\""};
            ++whats;
        } else {
            throw ParseError{p,
                             "unknown field (expected frame, time or realTime and one of tap, key, keyDown, "
                             "keyUp, touch, screen)"};
        }
    }
    if (whens != 1) throw ParseError{path, "expected exactly one of \"frame\", \"time\", \"realTime\""};
    if (whats != 1) throw ParseError{path, "expected exactly one of tap, key, keyDown, keyUp, touch, screen"};
    return ev;
}
}  // namespace

ScriptedInput::ScriptedInput(int width, int height) { setScreenSizeNow(width, height); }

std::optional<std::vector<ScriptedInput::Event>> ScriptedInput::parseText(const std::string& text,
                                                                          const std::string& source, std::string& error,
                                                                          std::optional<Vec2>* screen) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        error = source + ": not valid JSON: " + e.what();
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
                Vec2 s = readPair(v, "/screen", true);
                if (screen) *screen = s;
            } else if (k == "events") {
                if (!v.is_array()) throw ParseError{"/events", "expected an array"};
                for (size_t i = 0; i < v.size(); ++i)
                    events.push_back(parseEvent(v[i], "/events/" + std::to_string(i)));
            } else {
                throw ParseError{"/" + k, "unknown field (expected version, screen, events)"};
            }
        }
        return events;
    } catch (const ParseError& e) {
        error = source + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.message;
        return std::nullopt;
    }
}

std::optional<std::vector<ScriptedInput::Event>> ScriptedInput::parseFile(const std::filesystem::path& file,
                                                                          std::string& error,
                                                                          std::optional<Vec2>* screen) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseText(ss.str(), file.string(), error, screen);
}

bool ScriptedInput::loadFile(const std::filesystem::path& file, std::string* errorOut) {
    std::string error;
    std::optional<Vec2> screen;
    auto events = parseFile(file, error, &screen);
    if (!events) {
        log::info("Input script " + error);
        if (errorOut) *errorOut = error;
        return false;
    }
    if (screen) setScreenSizeNow(static_cast<int>(screen->x), static_cast<int>(screen->y));
    addEvents(std::move(*events));
    return true;
}

void ScriptedInput::addEvents(std::vector<Event> events) {
    timeline_.insert(timeline_.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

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
        case Event::Kind::Tap:
            tap(e.pos.x, e.pos.y, e.id);
            break;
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
            beginTouch(e.id, e.pos);
            break;
        case Event::Kind::TouchMoved:
            moveTouch(e.id, e.pos);
            break;
        case Event::Kind::TouchEnded:
            endTouch(e.id, e.pos);
            break;
        case Event::Kind::TouchCanceled:
            cancelTouch(e.id);
            break;
        case Event::Kind::Screen:
            setScreenSizeNow(static_cast<int>(e.pos.x), static_cast<int>(e.pos.y));
            break;
    }
}

void ScriptedInput::beginFrame(Engine& engine) {
    const double frame = static_cast<double>(engine.frameCount());
    const double gameTime = engine.time().gameTimeExact();
    const double realTime = engine.time().realTime();
    for (auto it = timeline_.begin(); it != timeline_.end();) {
        bool due = false;
        switch (it->when) {
            case Event::When::Frame:
                due = it->at <= frame;
                break;
            case Event::When::Time:
                due = it->at <= gameTime + 1e-9;
                break;
            case Event::When::RealTime:
                due = it->at <= realTime + 1e-9;
                break;
        }
        if (due) {
            apply(*it);
            it = timeline_.erase(it);
        } else {
            ++it;
        }
    }
    setWindowFlags(quitNext_, lostNext_, gainedNext_, false);
    if (lostNext_) queueReleaseAll();
    quitNext_ = lostNext_ = gainedNext_ = false;
    advanceFrame();
}

}  // namespace tovrel
