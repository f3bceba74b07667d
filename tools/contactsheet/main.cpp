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
#include "tools/common/Canvas.h"
#include "engine/ui/TextRasterizer.h"

using tovrel::tools::Canvas;

// Works in two passes, because the sheet can only be sized once the first picture has set the tile
// height. Returns 2 for an unpaired argument and 1 when a picture cannot be read or the sheet
// cannot be written.
int main(int argc, char** argv) {
    CLI::App app{"Lays screenshots out in a grid of captioned tiles and writes one PNG."};
    std::string out;
    std::vector<std::string> tiles;
    int columns = 5, tileWidth = 320, gap = 4;
    app.add_option("--out", out, "PNG to write")->required();
    // The lower limit also protects the divisions by columns further down.
    app.add_option("--columns", columns, "Tiles per row")->check(CLI::Range(1, 20));
    app.add_option("--tile-width", tileWidth, "Width of a tile in pixels")->check(CLI::Range(32, 2000));
    app.add_option("tiles", tiles, "Pairs of PNG file and caption, e.g. a.png \"1 Level1\"")->required();
    CLI11_PARSE(app, argc, argv);
    if (tiles.size() % 2 != 0) {
        std::fprintf(stderr, "tovrel_contactsheet: every picture needs its caption\n");
        return 2;
    }

    const size_t count = tiles.size() / 2;
    int tileHeight = 0;
    std::vector<std::vector<uint8_t>> scaled(count);
    for (size_t i = 0; i < count; ++i) {
        int w = 0, h = 0, n = 0;
        // The final 4 asks for RGBA whatever the file holds, matching what the resizer and the
        // canvas expect.
        uint8_t* pixels = stbi_load(tiles[2 * i].c_str(), &w, &h, &n, 4);
        if (!pixels) {
            std::fprintf(stderr, "tovrel_contactsheet: %s: cannot be read as a PNG\n", tiles[2 * i].c_str());
            return 1;
        }
        // Multiplying first keeps the precision: a 1280 x 720 picture at width 320 gives 180.
        const int th = tileWidth * h / w;
        // A later picture with other proportions is stretched to this height, not cropped.
        if (tileHeight == 0) tileHeight = th;
        scaled[i].resize(static_cast<size_t>(tileWidth) * tileHeight * 4);
        // Every tile takes the first one's shape, so the grid stays even.
        stbir_resize_uint8(pixels, w, h, 0, scaled[i].data(), tileWidth, tileHeight, 0, 4);
        stbi_image_free(pixels);
    }

    // Rounds up so that a part-filled last row counts: 11 tiles in 5 columns need 3 rows.
    const int rows = static_cast<int>((count + columns - 1) / columns);
    // The extra gap closes the right and bottom edges. Five columns of 320 with gap 4 make 1624
    // pixels.
    Canvas sheet(columns * (tileWidth + gap) + gap, rows * (tileHeight + gap) + gap, 14);
    const uint8_t white[3] = {255, 255, 255};
    auto& text = tovrel::TextRasterizer::shared();
    for (size_t i = 0; i < count; ++i) {
        const int x = gap + static_cast<int>(i % columns) * (tileWidth + gap);
        const int y = gap + static_cast<int>(i / columns) * (tileHeight + gap);
        sheet.draw(scaled[i].data(), tileWidth, tileHeight, x, y, white);
        tovrel::TextRasterizer::Image caption;
        // The text size follows the tile, 16 for a height of 180. If rendering fails, the tile
        // simply has no caption.
        if (text.render(tiles[2 * i + 1], tileHeight / 11, true, 0, 0, caption)) {
            // A dark plate under the caption keeps it readable over a bright scene.
            sheet.fill(x, y + tileHeight - caption.height - 6, caption.width + 12, caption.height + 6, 0, 0, 0, 170);
            // The plate is 12 pixels wider and 6 taller than the text, so offsets of 6 and 3
            // centre the caption on it.
            sheet.draw(caption.rgba.data(), caption.width, caption.height, x + 6, y + tileHeight - caption.height - 3, white);
        }
    }
    return tovrel::savePng(out, sheet.width, sheet.height, sheet.rgba) ? 0 : 1;
}
