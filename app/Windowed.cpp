// Part of the desktop module: the game in a window, on SDL2 and OpenGL.
#include "app/Windowed.h"

#include <SDL.h>

#include <iostream>
#include <memory>
#include <vector>

#include "app/Icon.h"
#include "app/Screenshots.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backends.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/FlyCameraView.h"
#include "game/menu/GameStart.h"

namespace tovrel {

namespace {
// Longest real frame the game is allowed to see: a stall or a resume after minimising must not
// throw the sphere through the floor.
constexpr float kMaxFrameSeconds = 0.1f;

const bool provided = [] {
    provideWindowedRun(&runWindowed);
    return true;
}();
}  // namespace

int runWindowed(const AppOptions& o) {
    Window window;
    std::string error;
    if (!window.create(o.width, o.height, o.fullscreen, error)) {
        std::cerr << "tovrel: cannot open a window (" << error << "); run with --headless to play without a display\n";
        return 1;
    }
    window.setIcon(sphereIconPixels(64), 64);
    Engine engine;
    if (!installWindowedBackends(engine, window, error, o.inputFile)) {
        if (!o.inputFile.empty() && !error.empty() && error.find(o.inputFile) != std::string::npos) {
            std::cerr << "tovrel: " << error << "\n";
            return 2;
        }
        std::cerr << "tovrel: cannot start the renderer (" << error
                  << "); run with --headless to play without a display\n";
        return 1;
    }
    const bool scripted = !o.inputFile.empty();
    const std::string scene = o.scene.empty() ? firstSceneName() : o.scene;
    if (o.flyCamera) engine.addSystem(std::make_unique<FlyCameraView>());
    if (int code = enterFirstScene(engine, scene)) return code;
    auto* input = engine.system<Input>();
    auto* audio = engine.system<AudioSystem>();
    auto* ui = engine.system<UiSystem>();
    const bool capture = !o.screenshotFile.empty();
    const int limit = capture ? (o.frames > 0 ? o.frames : 120) : o.frames;
    // A scripted timeline with frame times (a recording) steps the engine by them.
    static const std::vector<float> kNoSteps;
    const std::vector<float>& steps = scripted ? static_cast<ScriptedInput*>(engine.system<Input>())->frameTimes() : kNoSteps;
    std::unique_ptr<InputRecorder> recorder;
    if (!o.recordFile.empty())
        recorder = std::make_unique<InputRecorder>(
            scene, o.seed,
            Vec2{static_cast<float>(engine.system<Input>()->screenWidth()),
                 static_cast<float>(engine.system<Input>()->screenHeight())});
    uint64_t last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    int exitCode = 0;
    uint64_t run = 0;
    ScreenNotice notice;
    while (limit <= 0 || run < static_cast<uint64_t>(limit)) {
        uint64_t now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        // Screenshot runs use the headless frame time so the picture does not depend on the machine.
        dt = capture ? kHeadlessFrame : std::min(dt, kMaxFrameSeconds);
        if (run < steps.size()) dt = steps[run];
        // A scripted run reads no devices, but the window's events must still be taken; a close
        // or a SIGINT/SIGTERM (which SDL turns into a quit event) still ends it.
        bool quitEvent = false;
        if (scripted) {
            SDL_PumpEvents();
            quitEvent = SDL_HasEvent(SDL_QUIT);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        engine.frame(dt);
        log::flushIfDue();
        ++run;
        if (recorder) recorder->capture(*input, engine.frameCount(), dt);
        if (quitEvent || input->quitRequested() || input->getKeyDown("q")) {
            if (capture && run < static_cast<uint64_t>(limit)) {
                std::cerr << "tovrel: stopped before frame " << limit << "; no screenshot saved\n";
                exitCode = 1;
            }
            break;
        }
        // A body the physics could not keep finite: start the scene again rather than show it frozen.
        if (auto* world = PhysicsWorld::of(engine); world && world->faulted())
            engine.loadScene(engine.activeSceneName());
        if (input->focusLost() && audio) audio->pauseAll();
        if (input->focusGained() && audio) audio->resumeAll();
        if (input->getKeyDown("f11")) window.toggleFullscreen();
        followWindowSize(engine, window);
        (void)ui;
        if (input->getKeyDown("k") || input->getKeyDown("f12")) {
            const auto shot = nextScreenshotPath(paths::dataDir() / "screenshots");
            if (saveScreenshot(engine, shot))
                notice.show(engine, "Screenshot saved: " + shot.filename().string());
            else
                notice.show(engine, "The screenshot could not be saved (see the log)");
        }
        notice.tick(engine);
        if (capture && run == static_cast<uint64_t>(limit)) {
            if (!saveScreenshot(engine, o.screenshotFile)) exitCode = 1;
        }
        window.swap();
        // One line a start can be timed by from outside (scripts/bench.sh does).
        if (run == 1) log::info("First frame shown");
    }
    if (recorder) {
        recorder->setOutcome(outcomeJson(scene, run).dump());
        if (!recorder->save(o.recordFile, error)) {
            std::cerr << "tovrel: the run could not be recorded: " << error << "\n";
            return 1;
        }
        log::info("Run recorded to " + o.recordFile + " (" + std::to_string(recorder->frames()) + " frames)");
    }
    return exitCode;
}

}  // namespace tovrel
