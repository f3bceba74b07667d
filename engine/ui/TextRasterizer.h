#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

// Text measuring and white RGBA images (the colour is applied when drawn), through SDL_ttf with
// DejaVu Sans. Works without a display; SDL_ttf comes in with the desktop libraries the first time a
// text is measured or drawn (engine/services/Desktop.h).
class TextRasterizer {
public:
    // SDL_ttf's, or without the desktop libraries one that has no font.
    static TextRasterizer& shared();
    virtual ~TextRasterizer() = default;

    struct Image {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // rows from the top
    };
    // Lines break at "\n" and, when wrapWidth > 0, at that many pixels. horizontal: 0 left,
    // 0.5 centre, 1 right. False when the font cannot be opened (logged once).
    virtual bool render(const std::string& text, int pixelSize, bool bold, int wrapWidth, float horizontal,
                        Image& out) = 0;
    // Width and height in pixels of the text on one line per "\n".
    virtual Vec2 measure(const std::string& text, int pixelSize, bool bold) = 0;
    virtual bool available() = 0;
};

}  // namespace tovrel
