#pragma once
#include <string>

namespace tovrel {

class TextRasterizer;

// What needs the desktop libraries: SDL2 and, with it, SDL_mixer, SDL_ttf and OpenGL, some eighty
// shared libraries that take longer to load than a headless run takes to play a frame. The game's
// binary does not link them: they come in with its desktop module the first time one of these is
// asked for (a window, a text measured, a key name checked). Tests and tools link the module's code
// in, and it is there from the start.
struct DesktopLibraries {
    // A key name as SDL spells it, case aside ("Return", "f11", "left shift").
    bool (*isKeyName)(const std::string& name) = nullptr;
    // Text through SDL_ttf.
    TextRasterizer& (*text)() = nullptr;
};

namespace desktop {

// Called once by the desktop module's code as it is loaded or linked in.
void provide(const DesktopLibraries& libraries);
// The desktop libraries, loading the desktop module on first use; nullptr when it cannot be loaded
// (logged once, with the loader's reason, kept in loadError()).
const DesktopLibraries* get();
const std::string& loadError();

}  // namespace desktop
}  // namespace tovrel
