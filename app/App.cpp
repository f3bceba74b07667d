#include "app/App.h"

#include <SDL.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Icon.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Scenes.h"
#include "app/Screenshots.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backends.h"
#include "engine/input/InputRecorder.h"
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
constexpr uint64_t kFramesAfterLastEvent = 600;
constexpr int kMaxPlayedOutFrames = 1000000000;
constexpr int kFramesAfterEnd = 60;

nlohmann::json outcomeJson(const std::string& scene, uint64_t frames) {
    const RunOutcome& o = RunOutcome::last();
    return {
        {"scene", scene},
        {"frames", frames},
        {"level", o.ended ? o.level : sphereControl::currentLevel},
        {"ended", o.ended},
        {"completed", o.completed},
        {"score", o.score},
        {"scoreIsTime", o.scoreIsTime},
        {"endFrame", o.ended ? o.frame : 0},
    };
}

// Runs frames until the limit, or (with `stopAfterEnd`) until a level has ended and a short tail
// has played out.
uint64_t runFrames(Engine& engine, int limit, bool stopAfterEnd, const std::function<bool(uint64_t)>& frame) {
    uint64_t run = 0;
    uint64_t endedAt = 0;
    PhysicsWorld* world = PhysicsWorld::of(engine);
    while (limit <= 0 || run < static_cast<uint64_t>(limit)) {
        if (!frame(run)) break;
        ++run;
        // The physics logged why; nothing after it would mean anything.
        if (world && world->faulted()) break;
        if (RunOutcome::last().ended && endedAt == 0) endedAt = run;
        if (stopAfterEnd && endedAt != 0 && run - endedAt >= kFramesAfterEnd && limit > 0) break;
    }
    return run;
}

// Registers the shipped scenes and opens the first one with its music; an exit code on failure.
int enterFirstScene(Engine& engine, const std::string& scene) {
    registerGameScenes(engine);
    if (!engine.canLoadScene(scene)) {
        std::cerr << "tovrel: unknown scene \"" << printable(scene) << "\" (scenes: " << sceneList(engine) << ")\n";
        return 2;
    }
    // Scenes are validated as they load: a broken one says why, naming its file and JSON pointer.
    if (!engine.loadSceneNow(scene)) {
        std::cerr << "tovrel: scene \"" << printable(scene) << "\" cannot be loaded: " << engine.lastLoadFailure() << "\n";
        return 2;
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
        // The picture of the timeline's screen, as the recorded window showed it.
        engine.system<RenderSystem>()->setViewportSize(input.screenWidth(), input.screenHeight());
    }
    const std::string scene = o.scene.empty() ? firstSceneName() : o.scene;
    if (o.flyCamera) engine.addSystem(std::make_unique<FlyCameraView>());
    if (int code = enterFirstScene(engine, scene)) return code;
    // A recording plays all its frames, at its own time steps; it may go on past a level's end.
    const std::vector<float>& steps = input.frameTimes();
    const bool replay = !steps.empty();
    int limit = o.frames > 0 ? o.frames : replay ? static_cast<int>(steps.size()) : kHeadlessDefaultFrames;
    // A timeline's taps late in a long level must not be cut off by the default length: the run
    // goes on until a while after its last event.
    const bool playsOut = !replay && o.frames <= 0 && !o.inputFile.empty();
    if (playsOut) limit = kMaxPlayedOutFrames;
    uint64_t lastBusy = 0;
    uint64_t frames = runFrames(engine, limit, !replay, [&](uint64_t i) {
        if (playsOut) {
            if (!input.finished()) lastBusy = i;
            if (i >= static_cast<uint64_t>(kHeadlessDefaultFrames) && i - lastBusy >= kFramesAfterLastEvent) return false;
        }
        engine.frame(i < steps.size() ? steps[i] : kHeadlessFrame);
        return true;
    });
    const nlohmann::json outcome = outcomeJson(scene, frames);
    std::cout << outcome.dump() << std::endl;
    if (!o.inputFile.empty()) warnIfReplayDiffers(o.inputFile, outcome);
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

}  // namespace

int runApp(int argc, char** argv) {
    AppOptions o;
    if (auto code = parseOptions(argc, argv, o)) return *code;
    log::setVerbose(o.verbose);
    if (!o.dataDir.empty()) paths::setDataDir(o.dataDir);
    if (!o.contentDir.empty()) paths::setContentDir(o.contentDir);
    // A recording names the scene and seed it was played with.
    if (!o.inputFile.empty()) {
        const RecordedRun recorded = readRecordedRun(o.inputFile);
        if (o.scene.empty()) o.scene = recorded.scene;
        if (!o.seedGiven && recorded.seed) o.seed = *recorded.seed;
    }
    std::filesystem::path data = paths::dataDir();
    // Without a safe place for them, nothing is written: no log file, a store in memory.
    auto inData = [&](const char* name) { return data.empty() ? std::filesystem::path() : data / name; };
    if (data.empty()) {
        log::warning("no private data folder (no HOME, and no safe folder of this user's in the temporary folder); nothing is saved this run");
    } else {
        // Nothing could be stored: say why, in the system's own words.
        std::error_code ec;
        std::filesystem::create_directories(data, ec);
        if (!ec && ::access(data.c_str(), W_OK) != 0) ec = std::error_code(errno, std::generic_category());
        if (ec) {
            std::cerr << "tovrel: cannot use the data folder " << data.string() << ": " << ec.message() << "\n";
            return 1;
        }
    }
    log::setFile(inData("tovrel.log"));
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
