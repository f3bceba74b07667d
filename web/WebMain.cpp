// The game in a browser page: the platform layer of the browser build. The page (shell.html) mounts
// the player's data from IndexedDB at /data and starts main with the command line it chose; a
// headless run plays straight through, a played one runs one engine frame per animation frame.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "app/App.h"
#include "app/Windowed.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backends.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/menu/GameStart.h"

namespace tovrel {
namespace {

// A stall (a hidden tab, a slow first frame) must not throw the sphere through the floor.
constexpr float kMaxFrameSeconds = 0.1f;

// Asks the page to copy /data to IndexedDB once the running commit returns (web/library.js).
extern "C" void tovrel_request_sync();
void requestDurableSync() { tovrel_request_sync(); }

// SQLite's own file layer, with a sync to IndexedDB asked for after each of its syncs and each
// deleted journal (a rollback journal's delete is a commit). It offers no shared memory, so a
// store stays in the rollback journal mode (DELETE): WAL needs shared memory between connections.
sqlite3_vfs* gBase = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

struct SyncedFile {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
SyncedFile* synced(sqlite3_file* f) { return reinterpret_cast<SyncedFile*>(f); }

int syncedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    SyncedFile* f = synced(file);
    const int rc = gBase->xOpen(gBase, name, f->real(), flags, outFlags);
    f->base.pMethods = f->real()->pMethods ? &gMethods : nullptr;
    return rc;
}

int syncedDelete(sqlite3_vfs*, const char* name, int syncDir) {
    const int rc = gBase->xDelete(gBase, name, syncDir);
    if (rc == SQLITE_OK) requestDurableSync();
    return rc;
}

void installSyncedFiles() {
    if (gBase) return;  // main may run again in the page (a second headless replay)
    gBase = sqlite3_vfs_find(nullptr);
    if (!gBase) return;
    gVfs = *gBase;
    gVfs.zName = "tovrel-page";
    gVfs.szOsFile = static_cast<int>(sizeof(SyncedFile)) + gBase->szOsFile;
    gVfs.xOpen = syncedOpen;
    gVfs.xDelete = syncedDelete;
    gMethods = {};
    gMethods.iVersion = 1;  // no shared memory, no memory mapping
    gMethods.xClose = [](sqlite3_file* f) { return synced(f)->real()->pMethods->xClose(synced(f)->real()); };
    gMethods.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
        return synced(f)->real()->pMethods->xRead(synced(f)->real(), buf, n, at);
    };
    gMethods.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        return synced(f)->real()->pMethods->xWrite(synced(f)->real(), buf, n, at);
    };
    gMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return synced(f)->real()->pMethods->xTruncate(synced(f)->real(), size);
    };
    gMethods.xSync = [](sqlite3_file* f, int flags) {
        const int rc = synced(f)->real()->pMethods->xSync(synced(f)->real(), flags);
        if (rc == SQLITE_OK) requestDurableSync();
        return rc;
    };
    gMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return synced(f)->real()->pMethods->xFileSize(synced(f)->real(), size);
    };
    gMethods.xLock = [](sqlite3_file* f, int level) { return synced(f)->real()->pMethods->xLock(synced(f)->real(), level); };
    gMethods.xUnlock = [](sqlite3_file* f, int level) {
        return synced(f)->real()->pMethods->xUnlock(synced(f)->real(), level);
    };
    gMethods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return synced(f)->real()->pMethods->xCheckReservedLock(synced(f)->real(), out);
    };
    gMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return synced(f)->real()->pMethods->xFileControl(synced(f)->real(), op, arg);
    };
    gMethods.xSectorSize = [](sqlite3_file* f) { return synced(f)->real()->pMethods->xSectorSize(synced(f)->real()); };
    gMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return synced(f)->real()->pMethods->xDeviceCharacteristics(synced(f)->real());
    };
    sqlite3_vfs_register(&gVfs, 1);
}

// The played game, alive as long as the page.
struct Page {
    Window window;
    Engine engine;
    std::vector<float> steps;  // a recording's frame times, when one is played
    double last = 0;
    uint64_t frames = 0;
    // For the browser tests: a fixed 1/60 s frame, and frames held back past a budget so a touch
    // can land in the frame a timeline names.
    bool fixedStep = false;
    uint64_t budget = UINT64_MAX;
};
Page* gPage = nullptr;

void frame(void* arg) {
    Page& p = *static_cast<Page*>(arg);
    const double now = emscripten_get_now();
    float dt = std::min(static_cast<float>((now - p.last) / 1000.0), kMaxFrameSeconds);
    p.last = now;
    if (p.frames >= p.budget) return;
    if (p.fixedStep) dt = kHeadlessFrame;
    if (p.frames < p.steps.size()) dt = p.steps[p.frames];
    if (p.frames == 0) EM_ASM({ Module.tovrelFirstFrame = performance.now(); });
    p.engine.frame(dt);
    ++p.frames;
    log::flushIfDue();
    // A body the physics could not keep finite: start the scene again rather than show it frozen.
    if (auto* world = PhysicsWorld::of(p.engine); world && world->faulted()) p.engine.loadScene(p.engine.activeSceneName());
    auto* input = p.engine.system<Input>();
    auto* audio = p.engine.system<AudioSystem>();
    if (input && audio && input->focusLost()) audio->pauseAll();
    if (input && audio && input->focusGained()) audio->resumeAll();
    followWindowSize(p.engine, p.window);
}

int runPage(const AppOptions& o) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    gPage = new Page;
    Page& p = *gPage;
    std::string error;
    const int w = cssW > 0 ? static_cast<int>(cssW) : o.width, h = cssH > 0 ? static_cast<int>(cssH) : o.height;
    if (!p.window.create(w, h, false, error)) {
        std::cerr << "tovrel: cannot draw in this page (" << error << ")\n";
        return 1;
    }
    if (!installWindowedBackends(p.engine, p.window, error, o.inputFile)) {
        std::cerr << "tovrel: cannot start the renderer (" << error << ")\n";
        return 1;
    }
    p.fixedStep = EM_ASM_INT({ return Module.tovrelFixedStep ? 1 : 0; }) != 0;
    if (EM_ASM_INT({ return Module.tovrelHold ? 1 : 0; }) != 0) p.budget = 0;
    if (!o.inputFile.empty()) p.steps = static_cast<ScriptedInput*>(p.engine.system<Input>())->frameTimes();
    const std::string scene = o.scene.empty() ? firstSceneName() : o.scene;
    if (int code = enterFirstScene(p.engine, scene)) return code;
    p.last = emscripten_get_now();
    // Never returns: the page calls frame() once per animation frame from here on.
    emscripten_set_main_loop_arg(&frame, gPage, 0, 1);
    return 0;
}

}  // namespace
}  // namespace tovrel

extern "C" {

// The back gesture: the game pauses as when it loses the focus.
EMSCRIPTEN_KEEPALIVE void tovrel_pause() {
    if (!tovrel::gPage || !tovrel::gPage->window.sdlWindow()) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(tovrel::gPage->window.sdlWindow());
    SDL_PushEvent(&e);
}

// Frames played so far in the page.
EMSCRIPTEN_KEEPALIVE double tovrel_frames() { return tovrel::gPage ? static_cast<double>(tovrel::gPage->frames) : 0; }

// Frames the page may play before it holds (the browser tests' touch timing).
EMSCRIPTEN_KEEPALIVE void tovrel_set_budget(double frames) {
    if (tovrel::gPage) tovrel::gPage->budget = frames < 0 ? UINT64_MAX : static_cast<uint64_t>(frames);
}

// The game's time scale: 0 while paused.
EMSCRIPTEN_KEEPALIVE double tovrel_time_scale() { return tovrel::gPage ? tovrel::gPage->engine.time().timeScale : 1; }

// A stored value, as the game reads it.
EMSCRIPTEN_KEEPALIVE int tovrel_store_int(const char* key, int fallback) {
    return tovrel::PreferenceStore::global().getInt(key, fallback);
}
EMSCRIPTEN_KEEPALIVE double tovrel_store_float(const char* key, double fallback) {
    return tovrel::PreferenceStore::global().getFloat(key, static_cast<float>(fallback));
}

// The outcome line of the level played last, as a headless run prints it.
EMSCRIPTEN_KEEPALIVE const char* tovrel_outcome() {
    static std::string line;
    const std::string scene = tovrel::gPage ? tovrel::gPage->engine.activeSceneName() : std::string();
    line = tovrel::outcomeJson(scene, tovrel::gPage ? tovrel::gPage->frames : 0).dump();
    return line.c_str();
}
}

int main(int argc, char** argv) {
    tovrel::installSyncedFiles();
    tovrel::provideWindowedRun(&tovrel::runPage);
    return tovrel::runApp(argc, argv);
}
