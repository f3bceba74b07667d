// Part of the desktop module: the windowed backends, on SDL2, SDL_mixer and OpenGL.
#include <SDL.h>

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

// SDL_OpenURL returns 0 on success; a failure is logged and the caller is not told.
void SdlUrlOpener::open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) log::info(std::string("The system could not open an address: ") + SDL_GetError());
}

// Adds input, physics, audio, UI and renderer in the same order as the headless set. When it
// returns false, the systems added up to then stay in the engine.
bool installWindowedBackends(Engine& engine, Window& window, std::string& error, const std::string& scriptedInputFile) {
    if (scriptedInputFile.empty()) {
        auto& input = engine.addSystem(std::make_unique<SdlInput>(window.sdlWindow()));
        engine.aliasSystem<Input>(input);
        // A player at the window may open the feedback mail; scripted and headless runs only record.
        UrlOpener::setBackend(std::make_shared<SdlUrlOpener>());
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
    // Runs before the renderer is handed to the engine, so one that fails to start is destroyed
    // here and never added.
    if (!gl->init(error)) return false;
    int w = 0, h = 0;
    window.drawableSize(w, h);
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
    // The renderer's viewport serves as the record of the last size, so an unchanged window costs
    // two comparisons. Without a renderer the input is told on each call.
    if (renderer && renderer->viewportWidth() == w && renderer->viewportHeight() == h) return;
    if (renderer) renderer->setViewportSize(w, h);
    // Which input is installed depends on how the run began, hence the two casts. With no input at
    // all both give null and nothing happens.
    if (auto* scripted = dynamic_cast<ScriptedInput*>(engine.system<Input>())) scripted->followScreen(w, h);
    if (auto* sdl = dynamic_cast<SdlInput*>(engine.system<Input>())) sdl->setScreenSize(w, h);
}

}  // namespace tovrel
