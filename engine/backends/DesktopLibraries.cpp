// Part of the desktop module: offers what needs the desktop libraries to the rest of the game.
#include <SDL.h>

#include "engine/services/Desktop.h"
#include "engine/ui/TtfTextRasterizer.h"

namespace tovrel {
namespace {

bool isSdlKeyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }
TextRasterizer& ttfText() { return TtfTextRasterizer::instance(); }

const bool provided = [] {
    desktop::provide({.isKeyName = &isSdlKeyName, .text = &ttfText});
    return true;
}();

}  // namespace
}  // namespace tovrel
