#include "app/App.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <random>
#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Replay.h"
#include "app/Scenes.h"
#include "app/Windowed.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Desktop.h"
#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "engine/services/Printable.h"
#include "engine/store/PreferenceStore.h"
#include "game/Register.h"
#include "game/camera/FlyCameraView.h"
#include "game/core/sphereControl.h"
#include "game/menu/GameStart.h"
#include "game/persistence/RunOutcome.h"

namespace tovrel {
namespace {

constexpr int kHeadlessDefaultFrames = 3600;
constexpr uint64_t kFramesAfterLastEvent = 600;
constexpr int kMaxPlayedOutFrames = 1000000000;
constexpr int kFramesAfterEnd = 60;

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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
        log::flushIfDue();
        return true;
    });
    const nlohmann::json outcome = outcomeJson(scene, frames);
    std::cout << outcome.dump() << std::endl;
    if (!o.inputFile.empty()) warnIfReplayDiffers(o.inputFile, outcome);
    return 0;
}

WindowedRun gWindowed = nullptr;

// The window's code comes with the desktop libraries, loaded only now.
int startWindowed(const AppOptions& o) {
    if (!desktop::get() || !gWindowed) {
        std::cerr << "tovrel: cannot open a window (the desktop libraries cannot be loaded: " << desktop::loadError()
                  << "); run with --headless to play without a display\n";
        return 1;
    }
    return gWindowed(o);
}

}  // namespace

void provideWindowedRun(WindowedRun run) { gWindowed = run; }

int runApp(int argc, char** argv) {
    AppOptions o;
    if (auto code = parseOptions(argc, argv, o)) return *code;
    log::setVerbose(o.verbose);
    if (!o.dataDir.empty()) paths::setDataDir(o.dataDir);
    if (!o.contentDir.empty()) paths::setContentDir(o.contentDir);
    // Reads the content only: no data folder, no log file, no store.
    if (o.checkContent) {
        ::registerAllComponents();
        return checkShippedContent();
    }
    // A recording names the scene and seed it was played with.
    if (!o.inputFile.empty()) {
        const RecordedRun recorded = readRecordedRun(o.inputFile);
        if (o.scene.empty()) o.scene = recorded.scene;
        if (!o.seedGiven && recorded.seed) o.seed = *recorded.seed;
    }
    std::filesystem::path data = paths::dataDir();
    if (auto why = data.empty() ? std::nullopt : unfitDataFolder(data.string())) {
        std::cerr << "tovrel: the data folder " << printable(data.string()) << " cannot hold the game's data: " << *why
                  << "; name another with --data-dir\n";
        return 2;
    }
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
    // A window played without a seed or a timeline meets a world of its own each launch; headless
    // runs keep the fixed default so their outcome is the same every time.
    if (!o.headless && !o.seedGiven && o.inputFile.empty()) o.seed = std::random_device{}() | (uint64_t{std::random_device{}()} << 32);
    Random::seed(o.seed);
    prepareGameStart();
    PreferenceStore::openGlobal(inData("prefs.sqlite"));
    Analytics::setFile(inData("analytics.jsonl"));
    Analytics::checkAndFixDependencies();
    int code = o.headless ? runHeadless(o) : startWindowed(o);
    PreferenceStore::global().close();
    return code;
}

}  // namespace tovrel
