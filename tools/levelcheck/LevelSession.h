#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/math/Math.h"

namespace tovrel {
class Engine;
}
class IntroLevelScript;

namespace levelcheck {

// The frame time of the game's headless runs, so a timeline plays out here exactly as in
// `tovrel --headless`.
constexpr float kFrameSeconds = 1.0f / 60.0f;
// The screen of headless runs; taps are placed on it.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

enum class Tap { None, Grow, Shrink };

// A tap on the half of the screen that grows or shrinks the sphere, clear of the HUD's top fifth
// and of the hint button in the bottom middle.
tovrel::ScriptedInput::Event tapEvent(Tap tap, int frame);

struct SphereState {
    tovrel::Vec3 position{0};
    tovrel::Vec3 velocity{0};
    int size = 2;
};

// One headless run of a level scene with the game's own backends, components and scenes,
// stepped frame by frame. The engine is deterministic, so the same timeline and seed give the
// same run. One session at a time per process: the game's statics are shared.
class LevelSession {
public:
    explicit LevelSession(std::string scene, std::uint64_t seed = 1);
    ~LevelSession();
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // Loads the scene; false with `error` set when it is unknown or does not load.
    bool start(std::string& error);
    // Events fire in the frames (or game times) they name, as from an input file.
    void addEvents(std::vector<tovrel::ScriptedInput::Event> events);
    void frame();

    std::uint64_t frames() const;
    bool ended() const;
    bool completed() const;
    float score() const;  // the level time handed to the summary
    std::optional<SphereState> sphere() const;
    std::optional<tovrel::Vec3> goal() const;
    // The tutorial takes no input until the player answers its prompt; the prompt is up.
    bool holdsInput() const;
    bool awaitingAnswer() const;
    tovrel::Engine& engine() { return *engine_; }

private:
    IntroLevelScript* tutorial() const;

    std::string scene_;
    std::uint64_t seed_;
    std::unique_ptr<tovrel::Engine> engine_;
    tovrel::ScriptedInput* input_ = nullptr;
};

// Component and content registration, once per process.
void registerEverythingOnce();

}  // namespace levelcheck
