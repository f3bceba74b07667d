/*
 * Checks what the UI gives the renderer to draw, when it makes textures, and the pixels of the
 * shape masks. The UiDraw tests add elements to a 1280 x 720 screen, call frame(), then read the
 * quads and counters that frame left behind, so a change shows up only after another frame().
 * Canvas units come out at two thirds of their size in pixels. The last two tests need no fixture
 * and call UiText and ShapeCache directly.
 */
#include <SDL_ttf.h>

#include "UiFixture.h"
#include "engine/ui/ShapeCache.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"

using namespace tovrel;
using namespace tovrel::test;

namespace {

struct UiDraw : UiFixture {
    void SetUp() override { build(1280, 720, true); }
};

TEST_F(UiDraw, QuadsFollowTheTreeInDrawOrderWithTexturesForShapesAndText) {
    auto& panel = element("Panel", {600, 300});
    auto& img = panel.object().addComponent<UiImage>();
    img.color = {0, 0, 0, 0.5f};
    img.shape = "rounded";
    auto& label = element("Label", {600, 300}, {0, 0}, &panel.object());
    auto& text = label.object().addComponent<UiText>();
    text.text = "[ XL ]";
    // An inactive object and a fully transparent image yield no quad, so four elements give only
    // two.
    auto& hidden = element("Hidden", {10, 10});
    hidden.object().addComponent<UiImage>();
    hidden.object().setActive(false);
    auto& clear = element("Clear", {10, 10});
    clear.object().addComponent<UiImage>().color = {1, 1, 1, 0};
    frame();
    const auto& q = ui->lastQuads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].source, &panel.object());
    EXPECT_EQ(q[1].source, &label.object());
    EXPECT_NE(q[0].texture, 0u);
    EXPECT_NE(q[1].texture, 0u);
    EXPECT_EQ(q[0].color, Color(0, 0, 0, 0.5f));
    // 600 x 300 units become 400 x 200 pixels around the centre (640, 360), hence 440..840 by
    // 260..460.
    expectRect({q[0].min, q[0].max}, {440, 260}, {840, 460});
    // The text sits centred in whole pixels.
    Vec2 c = (q[1].min + q[1].max) * 0.5f;
    // Snapping to whole pixels can move the centre slightly, so it is compared with a tolerance of
    // one pixel.
    EXPECT_NEAR(c.x, 640, 1.0);
    EXPECT_NEAR(c.y, 360, 1.0);
    EXPECT_EQ(q[1].min.x, std::round(q[1].min.x));
    EXPECT_EQ(renderer->pendingOverlayQuads(), 0u);  // handed over and drawn
}

TEST_F(UiDraw, TextIsRasterisedOnlyWhenItChanges) {
    auto& label = element("Clock", {400, 100});
    auto& text = label.object().addComponent<UiText>();
    text.text = "00:00";
    frame();
    frame();
    frame();
    // Three frames with the same text share one texture.
    EXPECT_EQ(ui->textRasterizations(), 1);
    text.text = "00:01";
    frame();
    text.color = Color::red();  // colour is applied when drawn
    frame();
    EXPECT_EQ(ui->textRasterizations(), 2);
    // The count goes from 2 to 3 here: the text is unchanged, but its pixel size grows by half, so
    // the old texture no longer fits.
    input->setScreenSize(1920, 1080);  // a new pixel size
    frame();
    EXPECT_EQ(ui->textRasterizations(), 3);
    // Taken right before the label is destroyed, so the difference is its text texture, released
    // by the next frame.
    size_t before = renderer->textureCount();
    engine.destroy(label.object());
    frame();
    EXPECT_EQ(renderer->textureCount(), before - 1);
}

TEST_F(UiDraw, AHeadlessRendererWithoutStatisticsGetsNoOverlayAndNoTextIsRasterised) {
    renderer->enableStatistics(false);
    auto& label = element("Clock", {400, 100});
    label.object().addComponent<UiText>().text = "00:00";
    element("Panel", {600, 300}).object().addComponent<UiImage>().shape = "rounded";
    frame();
    frame();
    EXPECT_EQ(ui->textRasterizations(), 0);
    EXPECT_TRUE(ui->lastQuads().empty());
    EXPECT_EQ(renderer->textureCount(), 0u) << "no text or shape textures either";
    // Layout still runs: taps hit-test on it.
    const Rect2 laidOut = label.worldRect();
    // 400 units make about 267 pixels, centred on 640, although nothing was drawn.
    EXPECT_NEAR((laidOut.min.x + laidOut.max.x) / 2, 640, 0.01);
    EXPECT_GT(laidOut.width(), 100);

    // Nothing on the elements changes here, so the skipped text and shape must be made up for once
    // drawing is possible again.
    renderer->enableStatistics();
    frame();
    EXPECT_EQ(ui->textRasterizations(), 1);
    EXPECT_EQ(ui->lastQuads().size(), 2u);
}

TEST_F(UiDraw, PressedButtonsAreTinted) {
    auto& r = element("Button", {300, 100});
    r.object().addComponent<UiImage>();
    r.object().addComponent<UiButton>();
    input->beginTouch(1, {640, 360});
    frame();
    // The tint darkens red, green and blue to 0.78 and leaves alpha at 1. It shows in the frame
    // that handles the press and is gone in the one that handles the release.
    EXPECT_EQ(ui->lastQuads().at(0).color, Color(0.78f, 0.78f, 0.78f, 1));
    input->endTouch(1, {640, 360});
    frame();
    EXPECT_EQ(ui->lastQuads().at(0).color, Color(1, 1, 1, 1));
}

TEST(UiText, FontHasTheArrowsAndMeasuresHeadless) {
    // Initialises SDL_ttf only if no earlier test did, so this one also runs alone.
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0);
    for (const char* path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        TTF_Font* f = TTF_OpenFont(path, 24);
        ASSERT_NE(f, nullptr) << path;
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, 0x2193));  // ↓
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, 0x2191));  // ↑
        TTF_CloseFont(f);
    }
    UiText t;
    // The escaped bytes are two down arrows in UTF-8.
    t.text = "[ \xE2\x86\x93\xE2\x86\x93 ]";
    Vec2 s = t.preferredSize();
    EXPECT_GT(s.x, 30);
    EXPECT_GT(s.y, 30);
    t.text = "a\nb";
    // A line break must add height: two lines stand more than one and a half times as tall as one.
    EXPECT_GT(t.preferredSize().y, s.y * 1.5f);
}

TEST(UiShapes, MasksAreSolidInsideAndClearOutside) {
    // Each shape has one pixel that must be fully opaque and one that must be fully clear. For the
    // ring the centre is the clear one, and the opaque one lies near the top edge.
    struct Case {
        const char* shape;
        int inX, inY, outX, outY;
    } cases[] = {
        {"circle", 32, 32, 1, 1},     {"ring", 32, 2, 32, 32},      {"rounded", 32, 32, 0, 0},
        {"arrowUp", 32, 40, 2, 2},    {"arrowDown", 32, 24, 2, 62}, {"arrowLeft", 40, 32, 62, 2},
        {"arrowRight", 24, 32, 2, 2},
    };
    for (auto& c : cases) {
        auto px = ShapeCache::make(c.shape, 64, 64, 16, 0.2f);
        // Pixels are stored row by row with four bytes each, alpha last: (32, 2) is at (2 * 64 +
        // 32) * 4 + 3 = 643.
        auto alpha = [&](int x, int y) { return px[(static_cast<size_t>(y) * 64 + x) * 4 + 3]; };
        EXPECT_EQ(alpha(c.inX, c.inY), 255) << c.shape;
        EXPECT_EQ(alpha(c.outX, c.outY), 0) << c.shape;
    }
    // Arrows point where they say: the tip's row is narrower than the base's.
    auto up = ShapeCache::make("arrowUp", 64, 64, 0, 0);
    // Counts the pixels of a row that are more than half opaque. Rows run downwards, so for the up
    // arrow row 12 is near the tip and row 54 near the base.
    auto rowCoverage = [&](int y) {
        int n = 0;
        for (int x = 0; x < 64; ++x) n += up[(static_cast<size_t>(y) * 64 + x) * 4 + 3] > 128;
        return n;
    };
    EXPECT_LT(rowCoverage(12), rowCoverage(54));
}

}  // namespace
