/*
 * Measures and renders text with SDL_ttf. Both paths get their font from font(), which starts the
 * library through available() and keeps opened fonts in fonts_. measure() adds up line sizes
 * without drawing, while render() copies SDL's surface into tightly packed RGBA rows. Failures are
 * remembered, so a missing library or font is not tried again for every text.
 */
#include "engine/ui/TtfTextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 400;
}  // namespace

TtfTextRasterizer& TtfTextRasterizer::instance() {
    static TtfTextRasterizer r;
    return r;
}

TtfTextRasterizer::~TtfTextRasterizer() {
    // Only this class opens fonts, so SDL_ttf is still up here unless it never started.
    if (TTF_WasInit())
        for (auto& [key, f] : fonts_)
            if (f) TTF_CloseFont(f);
    fonts_.clear();
    if (ok_ && TTF_WasInit()) TTF_Quit();
}

// The first call decides for good: after a failed start ok_ stays false, and later calls neither
// retry nor log.
bool TtfTextRasterizer::available() {
    if (!initTried_) {
        initTried_ = true;
        ok_ = TTF_WasInit() || TTF_Init() == 0;
        if (!ok_) log::info(std::string("Text cannot be drawn: ") + TTF_GetError());
    }
    return ok_;
}

TTF_Font* TtfTextRasterizer::font(int px, bool bold) {
    if (!available()) return nullptr;
    // Clamped before the key is built, so sizes 1 and 4 share one font.
    px = std::clamp(px, kMinPixels, kMaxPixels);
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(bold ? kBold : kRegular, px);
    // Bold falls back to the regular face, which is then cached under the bold key.
    if (!f && bold) f = TTF_OpenFont(kRegular, px);
    if (!f && !loggedMissing_) {
        loggedMissing_ = true;
        log::info(std::string("Font ") + (bold ? kBold : kRegular) + " cannot be opened (" + TTF_GetError() +
                  "); texts stay blank");
    }
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A null is stored too, so a file that cannot be opened is tried once per size and weight.
    fonts_[key] = f;
    return f;
}

Vec2 TtfTextRasterizer::measure(const std::string& text, int px, bool bold) {
    TTF_Font* f = font(px, bold);
    if (!f || text.empty()) return {0, 0};
    float w = 0;
    int lines = 0;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int lw = 0, lh = 0;
        // An empty line adds no width but still counts towards the height: "a\n" measures as two
        // lines.
        if (!line.empty()) TTF_SizeUTF8(f, line.c_str(), &lw, &lh);
        w = std::max(w, static_cast<float>(lw));
        ++lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {w, static_cast<float>(lines * TTF_FontLineSkip(f))};
}

bool TtfTextRasterizer::render(const std::string& text, int px, bool bold, int wrapWidth, float horizontal, Image& out) {
    // Emptied with its storage kept: the caller reuses one image for every text.
    out.width = out.height = 0;
    out.rgba.clear();
    TTF_Font* f = font(px, bold);
    if (!f) return false;
    if (text.empty()) return true;
    // Set on every call, because the cached font keeps the alignment of the previous text.
    TTF_SetFontWrappedAlign(f, horizontal < 0.25f   ? TTF_WRAPPED_ALIGN_LEFT
                               : horizontal > 0.75f ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Color white{255, 255, 255, 255};
    // Width 0 breaks only at newlines; the clamp keeps a negative width from turning into a huge
    // unsigned one.
    SDL_Surface* s =
        TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(std::max(wrapWidth, 0)));
    if (!s) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    SDL_LockSurface(rgba);
    // Copied by rows because the surface's pitch may exceed width * 4, while out.rgba has no
    // padding.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * out.width * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(out.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace tovrel
