// Part of the desktop module: the windowed backends, on SDL2, SDL_mixer and OpenGL.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/audio/SdlMixerAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/UiSystem.h"

namespace tovrel {

namespace {

// SDL hands addresses to this program on Linux and the BSDs, and cannot tell when it is missing.
bool systemOpenerMissing() {
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    // An unset PATH falls back to the usual system directories, while one that is set but empty
    // leaves nothing to look through and reports the opener as missing.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without another colon, find gives npos, the largest size_t, and min turns it into the
        // end of the string. With "/a:/b" (size 5) start goes 0, 3, 6: the two directories are
        // tried and 6 ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/xdg-open").c_str(), X_OK) == 0) return false;
        start = end + 1;
    }
    return true;
#else
    // Elsewhere there is no xdg-open to look for, so only the result of SDL_OpenURL decides.
    return false;
#endif
}

class SdlClipboard final : public Clipboard::Backend {
public:
    bool setText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
    std::string text() const override {
        // SDL allocates this text and the caller has to release it with SDL_free, so it is copied
        // into a string first. A null result becomes an empty string.
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        SDL_free(t);
        return out;
    }
};

}  // namespace

bool SdlUrlOpener::open(const std::string& url) {
    if (systemOpenerMissing()) {
        log::info("The system has no program to open addresses with");
        return false;
    }
    // Zero means only that the system took the request, not that a page or mail window came up.
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::info(std::string("The system could not open an address: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool installWindowedBackends(Engine& engine, Window& window, std::string& error, const std::string& scriptedInputFile) {
    if (scriptedInputFile.empty()) {
        auto& input = engine.addSystem(std::make_unique<SdlInput>(window.sdlWindow()));
        // The alias lets callers ask for Input without knowing which class is behind it, as
        // followWindowSize does below.
        engine.aliasSystem<Input>(input);
        // A player at the window may open the feedback mail; scripted and headless runs only record.
        UrlOpener::setBackend(std::make_shared<SdlUrlOpener>());
        Clipboard::setBackend(std::make_shared<SdlClipboard>());
    } else {
        int w = 0, h = 0;
        window.drawableSize(w, h);
        auto& input = engine.addSystem(std::make_unique<ScriptedInput>(w, h));
        engine.aliasSystem<Input>(input);
        input.followScreen(w, h);
        if (!input.loadFile(scriptedInputFile, &error)) return false;
    }
    engine.addSystem(std::make_unique<PhysicsWorld>());
    auto& audio = engine.addSystem(std::make_unique<SdlMixerAudio>("Tovrel"));
    engine.aliasSystem<AudioSystem>(audio);
    engine.addSystem(std::make_unique<UiSystem>());
    auto gl = std::make_unique<GlRenderer>(&window);
    // The renderer is still owned here while it initialises, so one that fails is destroyed on
    // return and never joins the engine. The systems added before it stay there.
    if (!gl->init(error)) return false;
    int w = 0, h = 0;
    window.drawableSize(w, h);
    // This is also the size followWindowSize compares with, so its first call does nothing if the
    // window has not changed.
    gl->setViewportSize(w, h);
    auto& renderer = engine.addSystem(std::move(gl));
    engine.aliasSystem<RenderSystem>(renderer);
    return true;
}

void followWindowSize(Engine& engine, Window& window) {
    int w = 0, h = 0;
    window.drawableSize(w, h);
    if (w <= 0 || h <= 0) return;  // minimised: keep the last layout
    auto* renderer = engine.system<RenderSystem>();
    // The renderer's viewport serves as the record of the last size. Without a renderer there is
    // nothing to compare, and the size is passed on at every call.
    if (renderer && renderer->viewportWidth() == w && renderer->viewportHeight() == h) return;
    if (renderer) renderer->setViewportSize(w, h);
    // Input is either scripted or SDL's, so these casts pick the one that is there, and a null
    // result skips the other.
    if (auto* scripted = dynamic_cast<ScriptedInput*>(engine.system<Input>())) scripted->followScreen(w, h);
    if (auto* sdl = dynamic_cast<SdlInput*>(engine.system<Input>())) sdl->setScreenSize(w, h);
}

}  // namespace tovrel
