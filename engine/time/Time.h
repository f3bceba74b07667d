#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Handle.h"

namespace tovrel {

class Component;

// The clock of one engine: real and game time, the global time scale, the physics step and the
// delayed calls. Game time follows the time scale, so delayed calls wait while it is 0.
class Time {
public:
    static constexpr float kDefaultPhysicsStep = 0.02f;
    static constexpr int kMaxPhysicsStepsPerFrame = 8;

    // Game seconds of this frame; inside a physics step, the step's length.
    float deltaTime() const { return inPhysicsStep_ ? physicsStep : frameDelta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    // Game seconds since the engine started.
    float time() const { return static_cast<float>(gameTime_); }
    double gameTimeExact() const { return gameTime_; }
    float realTime() const { return static_cast<float>(realTime_); }
    // How far game time has run past the last physics step, as a fraction of a step (0 to 1).
    float physicsAlpha() const;

    float timeScale = 1.0f;
    // Seconds of game time per physics step.
    float physicsStep = kDefaultPhysicsStep;

    // Delayed calls of a component's named method.
    void invoke(Component& c, std::string_view method, float delay);
    void invokeRepeating(Component& c, std::string_view method, float delay, float interval);
    void cancelInvoke(const Component& c);
    bool isInvoking(const Component& c) const;
    size_t pendingCalls() const { return calls_.size(); }

    // Driven by the engine.
    // Advances the clocks; returns the number of physics steps this frame calls for.
    int beginFrame(float unscaledSeconds);
    void setInPhysicsStep(bool on) { inPhysicsStep_ = on; }
    // Runs every call that is due at the current game time.
    void runDueCalls();
    void reset();
    // A new scene starts as in a fresh engine: its first physics step falls where a fresh engine's
    // would (what the scene before left in the step accumulator would shift every step of the next
    // one), at normal speed (a level left slowed at its end, or paused, would otherwise run the
    // next one's first frame at that speed, before any of its own code could set it).
    void startScene() {
        physicsAccumulator_ = 0;
        timeScale = 1;
    }

private:
    struct Call {
        Handle<Component> target;
        const std::string* method;  // kept once for the process: see named()
        double due;
        float interval;  // < 0: once
        uint64_t order;
        uint64_t pass;  // the run of due calls in which it was scheduled
    };
    uint64_t pass_ = 0;
    bool running_ = false;
    std::vector<Call> calls_;
    uint64_t nextOrder_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    double physicsAccumulator_ = 0;
    float frameDelta_ = 0;
    float unscaledDelta_ = 0;
    bool inPhysicsStep_ = false;
};

}  // namespace tovrel
