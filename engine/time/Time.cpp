#include "engine/time/Time.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/scene/Object.h"
#include "engine/services/Log.h"

namespace tovrel {

namespace {
// The names of delayed calls are a few dozen, scheduled again and again: each is kept once, so a
// call that schedules itself allocates nothing (a name longer than a short string's room would).
const std::string* named(std::string_view method) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static std::mutex guard;
    static auto* names = new std::unordered_set<std::string, Hash, std::equal_to<>>();
    std::lock_guard lock(guard);
    auto it = names->find(method);
    if (it == names->end()) it = names->emplace(method).first;
    return &*it;
}
}  // namespace

void Time::invoke(Component& c, std::string_view method, float delay) {
    calls_.push_back(
        {Handle<Component>(&c), named(method), gameTime_ + std::max(0.0f, delay), -1, nextOrder_++, running_ ? pass_ : 0});
}

void Time::invokeRepeating(Component& c, std::string_view method, float delay, float interval) {
    calls_.push_back(
        {Handle<Component>(&c), named(method), gameTime_ + std::max(0.0f, delay), std::max(0.0f, interval), nextOrder_++,
         running_ ? pass_ : 0});
}

void Time::cancelInvoke(const Component& c) {
    std::erase_if(calls_, [&](const Call& call) { return call.target.get() == &c || !call.target; });
}

bool Time::isInvoking(const Component& c) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& call) { return call.target.get() == &c; });
}

int Time::beginFrame(float unscaledSeconds) {
    unscaledDelta_ = std::max(0.0f, unscaledSeconds);
    float scale = std::max(0.0f, timeScale);
    frameDelta_ = unscaledDelta_ * scale;
    gameTime_ += frameDelta_;
    realTime_ += unscaledDelta_;
    physicsAccumulator_ += frameDelta_;
    float step = physicsStep > 0 ? physicsStep : kDefaultPhysicsStep;
    int steps = 0;
    // A small tolerance keeps 3 steps in 0.06 s from becoming 2 through rounding.
    while (physicsAccumulator_ + 1e-7 >= step && steps < kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ -= step;
        ++steps;
    }
    if (steps == kMaxPhysicsStepsPerFrame && physicsAccumulator_ > step) physicsAccumulator_ = 0;  // drop the backlog
    return steps;
}

float Time::physicsAlpha() const {
    float step = physicsStep > 0 ? physicsStep : kDefaultPhysicsStep;
    return std::clamp(static_cast<float>(physicsAccumulator_ / step), 0.0f, 1.0f);
}

void Time::runDueCalls() {
    // A repeating call that fell behind catches up, one occurrence at a time, in due order.
    // A call scheduled by a call in this pass waits for the next frame, so a zero delay cannot spin.
    constexpr int kMaxCallsPerFrame = 10000;
    ++pass_;
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    for (int guard = 0; guard < kMaxCallsPerFrame; ++guard) {
        auto best = calls_.end();
        for (auto it = calls_.begin(); it != calls_.end(); ++it) {
            if (it->due > gameTime_ + 1e-9 || it->pass == pass_) continue;
            if (best == calls_.end() || it->due < best->due || (it->due == best->due && it->order < best->order))
                best = it;
        }
        if (best == calls_.end()) return;
        Component* target = best->target.get();
        if (!target || target->destroyPending()) {
            calls_.erase(best);
            continue;
        }
        // Looked up before the list changes: the name goes with the entry.
        const auto method = target->findMethod(*best->method);
        if (!method) log::info("Delayed call of " + *best->method + " on " + target->typeName() + ": no such method");
        if (best->interval < 0) {
            calls_.erase(best);
        } else {
            // An interval of 0 repeats once a frame.
            best->due = best->interval > 0 ? best->due + best->interval : gameTime_ + 1e-6;
            best->order = nextOrder_++;
        }
        if (method) (*method)();
    }
}

void Time::reset() {
    calls_.clear();
    gameTime_ = realTime_ = physicsAccumulator_ = 0;
    frameDelta_ = unscaledDelta_ = 0;
    timeScale = 1;
}

}  // namespace tovrel
