#pragma once
#include <string>

namespace tovrel {

class Engine;
class Window;
class ScriptedInput;
class PhysicsWorld;
class NullAudio;
class UiSystem;
class NullRenderer;

// The one place where an engine gets its systems, so the game, the level checker, the benchmarks
// and the tests run a scene with the same ones, in the same order.

struct HeadlessOptions {
    int screenWidth = 1280;
    int screenHeight = 720;
    // Off only for tests that drive bodies by hand.
    bool physics = true;
};

struct HeadlessSystems {
    ScriptedInput& input;
    PhysicsWorld* physics;  // nullptr without physics
    NullAudio& audio;
    UiSystem& ui;
    NullRenderer& renderer;
};

// A headless run: scripted input, Bullet, silent audio, UI layout, null renderer.
HeadlessSystems installHeadlessBackends(Engine& engine, const HeadlessOptions& options = {});

// A windowed run on `window`: SDL input (or, with `scriptedInputFile`, that timeline), Bullet,
// SDL_mixer, UI, OpenGL. False, with `error` set, when the input file or the renderer cannot be
// used.
bool installWindowedBackends(Engine& engine, Window& window, std::string& error,
                             const std::string& scriptedInputFile = {});

// Lays out the renderer and the input's screen for the window's size now, when it changed (a
// resize, fullscreen, or a window manager that gave another size than asked for).
void followWindowSize(Engine& engine, Window& window);

}  // namespace tovrel
