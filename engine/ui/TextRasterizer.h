#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/math/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace tovrel {

// Text through SDL_ttf with DejaVu Sans: measuring and white RGBA images (the colour is applied
// when drawn). Works without a display.
class TextRasterizer {
public:
    static TextRasterizer& shared();
    ~TextRasterizer();

    struct Image {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // rows from the top
    };
    // Lines break at "\n" and, when wrapWidth > 0, at that many pixels. horizontal: 0 left,
    // 0.5 centre, 1 right. False when the font cannot be opened (logged once).
    bool render(const std::string& text, int pixelSize, bool bold, int wrapWidth, float horizontal, Image& out);
    // Width and height in pixels of the text on one line per "\n".
    Vec2 measure(const std::string& text, int pixelSize, bool bold);
    bool available();

private:
    TextRasterizer() = default;
    TTF_Font* font(int pixelSize, bool bold);

    bool initTried_ = false, ok_ = false, loggedMissing_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

}  // namespace tovrel
