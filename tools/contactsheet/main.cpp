// tovrel_contactsheet: lays screenshots out in a grid of small tiles, each with its caption, as one PNG.
// Used by scripts/contact-sheet.sh for docs/campaign.png.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include "engine/render/Png.h"
#include "engine/ui/TextRasterizer.h"

namespace {

// An image of 8-bit RGBA pixels, stored row by row from the top with no padding, so pixel (x, y)
// starts at byte (y * width + x) * 4.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba;
    Canvas(int w, int h, uint8_t grey) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, grey) {
        // Makes the sheet opaque; draw changes only the three colour bytes, so it stays that way.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    // Source-over blend of an RGBA image whose colour is multiplied by `tint`.
    void draw(const uint8_t* src, int w, int h, int x0, int y0, const uint8_t tint[3]) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cx = x0 + x, cy = y0 + y;
                // Clips pixel by pixel, so an image may hang over any edge of the canvas.
                if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
                const uint8_t* s = src + (static_cast<size_t>(y) * w + x) * 4;
                uint8_t* d = rgba.data() + (static_cast<size_t>(cy) * width + cx) * 4;
                const int a = s[3];
                // Tint 255 leaves a channel as it is. Source 200 at alpha 128 over 14 gives (200 *
                // 128 + 14 * 127) / 255 = 107, rounded down.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * tint[c] / 255 * a + d[c] * (255 - a)) / 255);
            }
        }
    }
    void fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Builds a one-colour image and passes it to draw, which gives the rectangle the same
        // clipping and blending.
        std::vector<uint8_t> box(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < box.size(); i += 4) box[i] = r, box[i + 1] = g, box[i + 2] = b, box[i + 3] = a;
        const uint8_t white[3] = {255, 255, 255};
        draw(box.data(), w, h, x0, y0, white);
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Lays screenshots out in a grid of captioned tiles and writes one PNG."};
    std::string out;
    std::vector<std::string> tiles;
    int columns = 5, tileWidth = 320, gap = 4;
    app.add_option("--out", out, "PNG to write")->required();
    app.add_option("--columns", columns, "Tiles per row")->check(CLI::Range(1, 20));
    app.add_option("--tile-width", tileWidth, "Width of a tile in pixels")->check(CLI::Range(32, 2000));
    app.add_option("tiles", tiles, "Pairs of PNG file and caption, e.g. a.png \"1 Level1\"")->required();
    CLI11_PARSE(app, argc, argv);
    // From here on, entry 2i is a picture and 2i + 1 its caption.
    if (tiles.size() % 2 != 0) {
        std::fprintf(stderr, "tovrel_contactsheet: every picture needs its caption\n");
        return 2;
    }

    const size_t count = tiles.size() / 2;
    int tileHeight = 0;
    std::vector<std::vector<uint8_t>> scaled(count);
    for (size_t i = 0; i < count; ++i) {
        int w = 0, h = 0, n = 0;
        // The final 4 makes the loader return RGBA whatever channels the file has, which the
        // resize and draw below rely on; n receives the file's own count.
        uint8_t* pixels = stbi_load(tiles[2 * i].c_str(), &w, &h, &n, 4);
        if (!pixels) {
            std::fprintf(stderr, "tovrel_contactsheet: %s: cannot be read as a PNG\n", tiles[2 * i].c_str());
            return 1;
        }
        // Keeps the picture's proportions: 1920 by 1080 at tile width 320 gives 180. Only the
        // first picture's value is used, so later ones of another shape are stretched to fit, not
        // cropped.
        const int th = tileWidth * h / w;
        if (tileHeight == 0) tileHeight = th;
        scaled[i].resize(static_cast<size_t>(tileWidth) * tileHeight * 4);
        // Every tile takes the first one's shape, so the grid stays even.
        stbir_resize_uint8(pixels, w, h, 0, scaled[i].data(), tileWidth, tileHeight, 0, 4);
        stbi_image_free(pixels);
    }

    // Rounds up so that a partly filled last row counts: 7 tiles in 5 columns give 11 / 5 = 2
    // rows.
    const int rows = static_cast<int>((count + columns - 1) / columns);
    // One gap follows each tile and one more leads, so all outer edges have a margin: 5 columns of
    // 320 with gap 4 make 5 * 324 + 4 = 1624 pixels.
    Canvas sheet(columns * (tileWidth + gap) + gap, rows * (tileHeight + gap) + gap, 14);
    const uint8_t white[3] = {255, 255, 255};
    auto& text = tovrel::TextRasterizer::shared();
    for (size_t i = 0; i < count; ++i) {
        // Fills rows from left to right: with the default sizes, tile 6 lands in column 1 of row
        // 1, at x = 4 + 324 = 328.
        const int x = gap + static_cast<int>(i % columns) * (tileWidth + gap);
        const int y = gap + static_cast<int>(i / columns) * (tileHeight + gap);
        sheet.draw(scaled[i].data(), tileWidth, tileHeight, x, y, white);
        tovrel::TextRasterizer::Image caption;
        // The size argument follows the tile height, 180 / 11 = 16 for example. If render returns
        // false, the tile stays without plate or caption.
        if (text.render(tiles[2 * i + 1], tileHeight / 11, true, 0, 0, caption)) {
            // A dark plate under the caption keeps it readable over a bright scene.
            sheet.fill(x, y + tileHeight - caption.height - 6, caption.width + 12, caption.height + 6, 0, 0, 0, 170);
            // Drawn after the plate so that it lies on top, 6 pixels in from the left and 3 from
            // the bottom. For a caption 20 high on a tile 180 high, the plate starts at 154 and
            // the text at 157.
            sheet.draw(caption.rgba.data(), caption.width, caption.height, x + 6, y + tileHeight - caption.height - 3, white);
        }
    }
    return tovrel::savePng(out, sheet.width, sheet.height, sheet.rgba) ? 0 : 1;
}
