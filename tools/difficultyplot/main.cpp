// tovrel_difficultyplot: draws the campaign's difficulty curve as docs/difficulty.png: the share of
// runs that fail each numbered level when every tap is off by a person's timing error, one line per
// spread, over the bands the campaign asks for at 100 ms. Reads what tovrel_levelcheck --tolerance
// stored in content/solutions/measures/.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/render/Png.h"
#include "engine/services/Log.h"
#include "engine/ui/TextRasterizer.h"
#include "game/core/LevelCatalogue.h"
#include "tools/common/Canvas.h"
#include "tools/levelcheck/Campaign.h"
#include "tools/levelcheck/Measures.h"

using tovrel::tools::Canvas;

namespace {

struct Colour {
    uint8_t r, g, b;
};

void text(Canvas& c, const std::string& s, int size, int x, int y, Colour colour, float anchorX = 0) {
    tovrel::TextRasterizer::Image img;
    if (!tovrel::TextRasterizer::shared().render(s, size, false, 0, 0, img)) return;
    const uint8_t tint[3] = {colour.r, colour.g, colour.b};
    c.draw(img.rgba.data(), img.width, img.height, x - static_cast<int>(anchorX * img.width), y - img.height / 2, tint);
}

}  // namespace

// Paints from back to front: bands, grid, labels, then the curves with their legend. The order
// matters because each layer covers the ones before it.
int main(int argc, char** argv) {
    CLI::App app{"Draws the failure rate of every numbered level at each timing spread as one PNG."};
    std::string out;
    std::string solutions = levelcheck::solutionsDir().string();
    app.add_option("--out", out, "PNG to write")->required();
    app.add_option("--solutions", solutions, "Folder of the stored solutions and their measures")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    tovrel::log::setStderr(false);

    const int width = 1200, height = 600, left = 80, right = 30, top = 80, bottom = 90;
    const int plotW = width - left - right, plotH = height - top - bottom;
    const float maxRate = 0.6f;
    // Each of the 30 levels owns an equal slot and its point sits in the middle. Level -0.5 is
    // therefore the left edge of the plot, x = 80, and 29.5 the right edge, x = 1170.
    auto px = [&](float level) { return left + plotW * (level + 0.5f) / 30.0f; };
    // Pixel rows grow downwards, so the rate is turned over: 0 lies at the bottom, 0.3 at y = 295.
    // Rates above maxRate are held at the top edge instead of leaving the plot.
    auto py = [&](float rate) { return top + plotH * (1.0f - std::min(rate, maxRate) / maxRate); };

    Canvas c(width, height, 22);
    const Colour grid{60, 60, 66}, label{200, 200, 206};
    // The bands at 100 ms, five levels wide, behind everything.
    for (int level = 0; level < 30; ++level) {
        const auto band = levelcheck::bandOf(level);
        // One level's right edge is computed from the same position as the next one's left edge,
        // so the translucent boxes meet without blending twice.
        const int x0 = static_cast<int>(px(level - 0.5f)), x1 = static_cast<int>(px(level + 0.5f));
        const int y0 = static_cast<int>(py(band.highest)), y1 = static_cast<int>(py(band.lowest));
        // Starting 2 pixels higher, with at least 4 pixels of height, keeps a very narrow band
        // visible.
        c.fill(x0, y0 - 2, x1 - x0, std::max(4, y1 - y0 + 2), 70, 110, 170, 90);
    }
    // The last gridline, 60 %, matches maxRate; change the two together.
    for (int p = 0; p <= 60; p += 10) {
        const float y = py(p / 100.0f);
        c.line(left, y, width - right, y, 1, grid.r, grid.g, grid.b);
        text(c, std::to_string(p) + " %", 16, left - 10, static_cast<int>(y), label, 1.0f);
    }
    // Six lines enclose five groups of six levels. The half-level shift puts them between slots,
    // not through the points.
    for (int chapter = 0; chapter <= 5; ++chapter) {
        const float x = px(chapter * 6 - 0.5f);
        c.line(x, top, x, top + plotH, 1, 90, 90, 98);
    }
    for (int level = 0; level < 30; ++level)
        text(c, std::to_string(level), 14, static_cast<int>(px(level)), top + plotH + 16, label, 0.5f);
    // The name is centred between the chapter's first and last level, in a row below the level
    // numbers.
    for (const auto& chapter : LevelCatalogue::chapters())
        text(c, chapter.name, 14, static_cast<int>((px(chapter.firstLevel) + px(chapter.lastLevel)) / 2), top + plotH + 40,
             {150, 160, 190}, 0.5f);
    text(c, "level (and chapter)", 16, left + plotW / 2, height - 18, label, 0.5f);
    text(c, "Runs that fail with every tap off by a person's timing error", 20, left, 26, {235, 235, 240});

    const std::vector<Colour> colours{{110, 210, 120}, {250, 200, 70}, {240, 90, 80}};
    const auto spreads = levelcheck::toleranceSpreads();
    const auto levels = levelcheck::campaignLevels(levelcheck::scenesDir());
    int drawn = 0;
    for (size_t s = 0; s < spreads.size(); ++s) {
        // The colours repeat from the first if there are more spreads than entries.
        const Colour col = colours[s % colours.size()];
        // The previous point of the line; none after a level without measures.
        bool hasLast = false;
        float lastX = 0, lastY = 0;
        for (const auto& l : levels) {
            std::string error;
            // A level whose measures cannot be read is skipped and the error text is dropped; only
            // a plot without a single point is reported, at the end.
            auto m = levelcheck::readMeasures(solutions, l.scene, error);
            auto r = m ? levelcheck::failureAt(*m, spreads[s]) : std::nullopt;
            if (!r) {
                // Breaking the line shows a gap. Joining the neighbours would suggest a rate for a
                // level that has none.
                hasLast = false;
                continue;
            }
            const float x = px(static_cast<float>(l.level)), y = py(r->failureRate());
            if (hasLast) c.line(lastX, lastY, x, y, 3, col.r, col.g, col.b);
            // A 9 x 9 marker centred on the point, so a level with gaps on both sides still shows.
            c.fill(static_cast<int>(x) - 4, static_cast<int>(y) - 4, 9, 9, col.r, col.g, col.b, 255);
            hasLast = true;
            lastX = x;
            lastY = y;
            // Counts points over all spreads, which tells an empty plot from a partly measured
            // one.
            ++drawn;
        }
        // The legend entries are 140 pixels apart and start at x = 750, so three of them fill the
        // space up to the right margin.
        const int lx = width - right - 420 + static_cast<int>(s) * 140;
        c.line(lx, 56, lx + 30, 56, 3, col.r, col.g, col.b);
        // Rounding, not truncating, keeps a spread stored slightly under 0.1 s labelled as 100 ms.
        text(c, "sd " + std::to_string(std::lround(spreads[s] * 1000)) + " ms", 16, lx + 38, 56, label);
    }
    c.fill(left, 50, 30, 12, 70, 110, 170, 160);
    text(c, "the band each level is meant to fail in at sd 100 ms", 16, left + 38, 56, label);
    // Checked before saving, so a run without measures leaves an existing picture untouched and
    // fails with a hint.
    if (drawn == 0) {
        std::fprintf(stderr, "tovrel_difficultyplot: no measures under %s; run tovrel_levelcheck --tolerance first\n",
                     solutions.c_str());
        return 1;
    }
    return tovrel::savePng(out, c.width, c.height, c.rgba) ? 0 : 1;
}
