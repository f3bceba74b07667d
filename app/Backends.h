#pragma once
#include <memory>
#include <string>

#include "app/Options.h"
#include "game/Register.h"  // registerAllComponents, for callers that set up an engine

namespace tovrel {

class Engine;
class Window;
class ScriptedInput;

// The systems of a headless run: scripted input, Bullet, silent audio, UI layout, null renderer.
ScriptedInput& installHeadlessBackends(Engine& engine, int screenWidth = 1280, int screenHeight = 720);

// The systems of a windowed run on `window`: SDL input (or, with `scriptedInputFile`, that timeline),
// Bullet, SDL_mixer, UI, OpenGL. False, with `error` set, when the input file or the renderer
// cannot be used.
bool installWindowedBackends(Engine& engine, Window& window, std::string& error,
                             const std::string& scriptedInputFile = {});

}  // namespace tovrel
