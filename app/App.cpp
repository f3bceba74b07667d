#include "app/App.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Icon.h"
#include "app/Options.h"
#include "app/Scenes.h"
#include "app/Screenshots.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/math/Random.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"
#include "engine/services/Printable.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"
#include "game/camera/FlyCameraView.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameStart.h"
#include "game/flow/RunOutcome.h"

namespace tovrel {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// Longest real frame the game is allowed to see: a stall or a resume after minimising must not
// throw the sphere through the floor.
constexpr float kMaxFrameSeconds = 0.1f;
constexpr int kHeadlessDefaultFrames = 3600;
constexpr int kFramesAfterEnd = 60;

void printOutcome(const std::string& scene, uint64_t frames) {
    const RunOutcome& o = RunOutcome::last();
    nlohmann::json line = {
        {"scene", scene},
        {"frames", frames},
        {"level", o.ended ? o.level : sphereControl::currentLevel},
        {"ended", o.ended},
        {"completed", o.completed},
        {"score", o.score},
        {"scoreIsTime", o.scoreIsTime},
    };
    std::cout << line.dump() << std::endl;
}

// Runs frames until the limit, or until a level has ended and a short tail has played out.
uint64_t runFrames(Engine& engine, int limit, const std::function<bool()>& afterFrame) {
    uint64_t run = 0;
    uint64_t endedAt = 0;
    PhysicsWorld* world = PhysicsWorld::of(engine);
    while (limit <= 0 || run < static_cast<uint64_t>(limit)) {
        if (!afterFrame()) break;
        ++run;
        // The physics logged why; nothing after it would mean anything.
        if (world && world->faulted()) break;
        if (RunOutcome::last().ended && endedAt == 0) endedAt = run;
        if (endedAt != 0 && run - endedAt >= kFramesAfterEnd && limit > 0) break;
    }
    return run;
}

// Registers the shipped scenes and opens the first one with its music; an exit code on failure.
int enterFirstScene(Engine& engine, const std::string& scene) {
    const auto broken = registerGameScenes(engine);
    if (auto it = broken.find(scene); it != broken.end()) {
        std::cerr << "tovrel: scene \"" << printable(scene) << "\" cannot be loaded: " << it->second << "\n";
        return 2;
    }
    if (!engine.canLoadScene(scene)) {
        std::cerr << "tovrel: unknown scene \"" << printable(scene) << "\" (scenes: " << sceneList(engine) << ")\n";
        return 2;
    }
    if (!engine.loadSceneNow(scene)) {
        std::cerr << "tovrel: scene \"" << scene << "\" could not be loaded; see the log\n";
        return 1;
    }
    startMusicForFirstScene(engine, scene);
    return 0;
}

int runHeadless(const AppOptions& o) {
    Engine engine;
    ScriptedInput& input = installHeadlessBackends(engine).input;
    if (!o.inputFile.empty()) {
        std::string error;
        if (!input.loadFile(o.inputFile, &error)) {
            std::cerr << "tovrel: " << error << "\n";
            return 2;
        }
    }
    const std::string scene = o.scene.empty() ? firstSceneName() : o.scene;
    if (o.flyCamera) engine.addSystem(std::make_unique<FlyCameraView>());
    if (int code = enterFirstScene(engine, scene)) return code;
    int limit = o.frames > 0 ? o.frames : kHeadlessDefaultFrames;
    uint64_t frames = runFrames(engine, limit, [&] {
        engine.frame(kHeadlessFrame);
        return true;
    });
    printOutcome(scene, frames);
    return 0;
}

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
    auto* renderer = engine.system<RenderSystem>();
    auto* ui = engine.system<UiSystem>();
    const bool capture = !o.screenshotFile.empty();
    const int limit = capture ? (o.frames > 0 ? o.frames : 120) : o.frames;
    uint64_t last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    int exitCode = 0;
    uint64_t run = 0;
    while (limit <= 0 || run < static_cast<uint64_t>(limit)) {
        uint64_t now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        // Screenshot runs use the headless frame time so the picture does not depend on the machine.
        dt = capture ? kHeadlessFrame : std::min(dt, kMaxFrameSeconds);
        // A scripted run reads no devices, but the window's events must still be taken; a close
        // or a SIGINT/SIGTERM (which SDL turns into a quit event) still ends it.
        bool quitEvent = false;
        if (scripted) {
            SDL_PumpEvents();
            quitEvent = SDL_HasEvent(SDL_QUIT);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        engine.frame(dt);
        ++run;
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
        if (input->resized() || input->getKeyDown("f11")) {
            int w = 0, h = 0;
            window.drawableSize(w, h);
            renderer->setViewportSize(w, h);
        }
        (void)ui;
        if (input->getKeyDown("k") || input->getKeyDown("f12"))
            saveScreenshot(engine, nextScreenshotPath(paths::dataDir() / "screenshots"));
        if (capture && run == static_cast<uint64_t>(limit)) {
            if (!saveScreenshot(engine, o.screenshotFile)) exitCode = 1;
        }
        window.swap();
    }
    return exitCode;
}

}  // namespace

int runApp(int argc, char** argv) {
    AppOptions o;
    if (auto code = parseOptions(argc, argv, o)) return *code;
    if (!o.dataDir.empty()) paths::setDataDir(o.dataDir);
    if (!o.contentDir.empty()) paths::setContentDir(o.contentDir);
    std::filesystem::path data = paths::dataDir();
    // Without a safe place for them, nothing is written: no log file, a store in memory.
    auto inData = [&](const char* name) { return data.empty() ? std::filesystem::path() : data / name; };
    log::setFile(inData("tovrel.log"));
    if (data.empty()) log::info("no private data folder (no HOME, and no safe folder of this user's in the temporary folder); nothing is saved this run");
    log::info(std::string("tovrel ") + TOVREL_VERSION + ", content from " + paths::contentDir().string());
    ::registerAllComponents();
    if (o.checkContent) return checkShippedContent();
    Random::seed(o.seed);
    prepareGameStart();
    PreferenceStore::openGlobal(inData("prefs.sqlite"));
    Analytics::setFile(inData("analytics.jsonl"));
    Analytics::checkAndFixDependencies();
    int code = o.headless ? runHeadless(o) : runWindowed(o);
    PreferenceStore::global().close();
    return code;
}

}  // namespace tovrel
