/*
 * Keeps a picture as rows of RGBA bytes and paints on it, skipping whatever falls outside. Filled
 * boxes go through the same blend as images, while strokes overwrite pixels directly. Painting
 * changes only the colour bytes, so the picture stays opaque as constructed. Later calls cover
 * earlier ones, so callers paint from back to front.
 */
#pragma once
// An RGBA picture the content tools draw into before writing it as a PNG (engine/render/Png.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tovrel::tools {

struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba;
    Canvas(int w, int h, uint8_t grey) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, grey) {
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    // Source-over blend of an RGBA image whose colour is multiplied by `tint`.
    void draw(const uint8_t* src, int w, int h, int x0, int y0, const uint8_t tint[3]) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cx = x0 + x, cy = y0 + y;
                // Clipping is per pixel, so an image may hang over any edge or start at a negative
                // position.
                if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
                const uint8_t* s = src + (static_cast<size_t>(y) * w + x) * 4;
                uint8_t* d = rgba.data() + (static_cast<size_t>(cy) * width + cx) * 4;
                const int a = s[3];
                // Source 200 with white tint and alpha 170 over 14 gives (34000 + 1190) / 255 =
                // 138. Alpha 0 leaves the pixel as it was, 255 replaces it.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * tint[c] / 255 * a + d[c] * (255 - a)) / 255);
            }
        }
    }
    // Width and height size a temporary image, so neither may be negative.
    void fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> box(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < box.size(); i += 4) box[i] = r, box[i + 1] = g, box[i + 2] = b, box[i + 3] = a;
        const uint8_t white[3] = {255, 255, 255};
        draw(box.data(), w, h, x0, y0, white);
    }
    // A straight stroke of `thickness` pixels, opaque.
    void line(float x0, float y0, float x1, float y1, float thickness, uint8_t r, uint8_t g, uint8_t b) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float length = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
        // Two steps per pixel leave no gaps. The length is at least 1, so steps is at least 2 and
        // the divisions below hold even for a single point.
        const int steps = static_cast<int>(length * 2);
        // Strokes have odd widths: thickness 1 paints one pixel across, 2 and 3 both paint three.
        const int half = std::max(0, static_cast<int>(thickness / 2));
        for (int i = 0; i <= steps; ++i) {
            const int cx = static_cast<int>(std::lround(x0 + dx * i / steps));
            const int cy = static_cast<int>(std::lround(y0 + dy * i / steps));
            for (int y = cy - half; y <= cy + half; ++y)
                for (int x = cx - half; x <= cx + half; ++x) put(x, y, r, g, b);
        }
    }
    void put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* d = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        d[0] = r, d[1] = g, d[2] = b;
    }
};

}  // namespace tovrel::tools
