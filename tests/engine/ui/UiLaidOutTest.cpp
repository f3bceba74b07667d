// Drawing and hit tests read the rectangles the frame's layout pass kept: these pin them to what
// laying each element out on its own gives, and check that code outside the UI is never handed a
// rectangle from before its own change.
#include "UiFixture.h"
#include "engine/ui/ShapeCache.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGridLayout.h"

using namespace tovrel;
using namespace tovrel::test;

namespace {

struct UiLaidOut : UiFixture {
    void SetUp() override { build(1280, 720, true); }

    // The drawn rectangle of `o`'s first quad.
    const UiSystem::Quad* quadOf(const Object& o) {
        for (const auto& q : ui->lastQuads())
            if (q.source == &o) return &q;
        return nullptr;
    }
};

TEST_F(UiLaidOut, DrawnRectanglesEqualEachElementLaidOutOnItsOwn) {
    // Stretched and pivoted panels, a scaled and rotated parent, a grid and a second canvas
    // under an element of the first: every way a rectangle depends on what is above it.
    auto& panel = element("Panel", {-200, 300}, {30, -40});
    panel.anchorMin = {0.1f, 0.2f};
    panel.anchorMax = {0.9f, 0.6f};
    panel.pivot = {0, 1};
    auto& tilted = element("Tilted", {200, 80}, {-50, 20}, &panel.object());
    tilted.transform().localScale = {1.5f, 0.75f, 1};
    tilted.transform().localRotation = glm::angleAxis(glm::radians(20.0f), Vec3(0, 0, 1));
    auto& inner = element("Inner", {60, 30}, {10, 5}, &tilted.object());
    inner.anchorMin = {0, 0};
    inner.anchorMax = {1, 0.5f};
    auto& grid = element("Grid", {500, 300}, {0, 200});
    auto& layout = grid.object().addComponent<UiGridLayout>();
    layout.cellSize = {110, 60};
    layout.spacing = {7, 9};
    std::vector<UiRect*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(&element("Cell", {1, 1}, {0, 0}, &grid.object()));
    Object& second = engine.createObject("Second", &panel.object());
    auto& secondCanvas = second.addComponent<UiCanvas>();
    secondCanvas.sortOrder = -1;  // laid out before the canvas it sits in
    secondCanvas.matchWidthOrHeight = 0;
    auto& nested = element("Nested", {90, 40}, {-300, 100}, &second);

    std::vector<UiRect*> all{&panel, &tilted, &inner, &grid, &nested};
    all.insert(all.end(), cells.begin(), cells.end());
    for (UiRect* r : all) r->object().addComponent<UiImage>().color = {1, 1, 1, 0.5f};

    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"first frame", [] {}},
        {"a resize", [&] { input->setScreenSize(800, 600); }},
        {"code moves elements", [&] {
             panel.anchoredPosition += Vec2(13, 7);
             inner.transform().localPosition.x += 21;
             layout.cellSize.x = 95;
         }},
        {"a cell hidden", [&] { cells[2]->object().setActive(false); }},
        {"a wide screen", [&] { input->setScreenSize(1920, 600); }},
    };
    for (auto& s : steps) {
        s.change();
        frame();
        for (UiRect* r : all) {
            if (!r->object().activeSelf()) continue;
            const UiSystem::Quad* q = quadOf(r->object());
            ASSERT_NE(q, nullptr) << s.what << ": " << r->object().name;
            // Bit for bit: laying an element out again on its own moves nothing.
            const Rect2 fresh = r->worldRect();
            EXPECT_EQ(q->min, fresh.min) << s.what << ": " << r->object().name;
            EXPECT_EQ(q->max, fresh.max) << s.what << ": " << r->object().name;
        }
    }
}

TEST_F(UiLaidOut, CodeOutsideTheUiIsAnsweredFromTheElementsAsTheyAreNow) {
    // B under A, hidden: a hit test meets A first.
    auto& b = element("B", {200, 100}, {-300, 0});
    b.object().addComponent<UiImage>();
    auto& buttonB = b.object().addComponent<UiButton>();
    b.object().setActive(false);
    auto& a = element("A", {200, 100}, {-300, 0});
    a.object().addComponent<UiImage>();
    auto& buttonA = a.object().addComponent<UiButton>();
    frame();
    const Vec2 spot = a.worldRect().center();

    // A script moves A between frames: a hit test sees it where it is now, not where the last
    // layout put it.
    EXPECT_EQ(ui->hitTest(engine, spot), &a.object());
    a.anchoredPosition.x += 400;
    EXPECT_EQ(ui->hitTest(engine, spot), nullptr);
    EXPECT_EQ(ui->hitTest(engine, a.worldRect().center()), &a.object());
    a.anchoredPosition.x -= 400;
    frame();

    // A's click moves it away and shows B in its place: the hover found later in the same frame
    // is B's, and a hit test from inside the handler sees the change too.
    Object* hitInHandler = &a.object();
    buttonA.addListener([&] {
        a.anchoredPosition.x += 600;
        b.object().setActive(true);
        hitInHandler = ui->hitTest(engine, spot);
    });
    input->setMouse(spot);
    input->beginTouch(1, spot);
    frame();
    input->endTouch(1, spot);
    frame();  // the click, then the hover
    EXPECT_EQ(hitInHandler, &b.object());
    EXPECT_TRUE(buttonB.isHovered());
    EXPECT_FALSE(buttonA.isHovered());
}

TEST_F(UiLaidOut, RoundShapesAreMadeAtLoadAndEveryShapeOnceForItsSize) {
    // A hidden ring (a tap's feedback), two circles and a panel.
    Object* ring = nullptr;
    engine.scenes().add("Shapes", [&](Engine& e, Scene&) {
        Object& c = e.createObject("Canvas");
        c.addComponent<UiCanvas>();
        auto image = [&](const char* name, Vec2 size, const char* shape) -> Object& {
            Object& o = e.createObject(name, &c);
            o.addComponent<UiRect>().sizeDelta = size;
            o.addComponent<UiImage>().shape = shape;
            return o;
        };
        ring = &image("Ring", {180, 180}, "ring");
        ring->setActive(false);
        image("Dot1", {40, 40}, "circle");
        image("Dot2", {60, 60}, "circle");
        image("Panel", {300, 200}, "rounded");
    });
    ASSERT_TRUE(engine.loadSceneNow("Shapes"));
    const size_t before = renderer->textureCount();
    // The ring and the circle at load, before anything showed them.
    EXPECT_EQ(before, 2u);
    frame();
    // The panel at its pixel size; one circle for both.
    EXPECT_EQ(renderer->textureCount(), before + 1);

    // Showing the ring and playing on makes nothing new.
    ring->setActive(true);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(renderer->textureCount(), before + 1);
    const UiSystem::Quad* q = quadOf(*ring);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q->texture, 0u);

    // A new screen size needs the panel at its new pixel size, and nothing else.
    input->setScreenSize(800, 600);
    frame();
    frame();
    EXPECT_EQ(renderer->textureCount(), before + 2);
}

// A frame that draws lays the UI out once, and the next frame's input is read against those
// rectangles; a frame that draws nothing lays out only to answer a press or a release. Either way a
// window that changed size between frames is laid out again before its input is read.
TEST(UiOncePerFrame, DrawnFramesLayOutOnceAndHeadlessFramesOnlyForInput) {
    for (bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "drawing" : "headless");
        struct Fixture : UiFixture {
            void TestBody() override {}
        } f;
        f.build(1280, 720, true);
        f.renderer->enableStatistics(drawing);
        // A button at the right edge: where it is depends on the window's width.
        auto& r = f.element("Edge", {100, 60}, {-60, 0});
        r.anchorMin = r.anchorMax = {1, 0.5f};
        r.object().addComponent<UiImage>();
        int clicks = 0;
        r.object().addComponent<UiButton>().addListener([&] { ++clicks; });
        f.frame();
        uint64_t before = f.ui->layoutPasses();
        for (int i = 0; i < 5; ++i) f.frame();
        EXPECT_EQ(f.ui->layoutPasses(), before + (drawing ? 5 : 0));

        const Vec2 wideSpot = r.worldRect().center();
        f.input->setScreenSize(800, 600);
        const Vec2 spot = r.worldRect().center();  // laid out on its own at the new size
        ASSERT_GT(wideSpot.x - spot.x, 300);
        before = f.ui->layoutPasses();
        f.input->beginTouch(1, spot);
        f.frame();
        f.input->endTouch(1, spot);
        f.frame();
        EXPECT_EQ(clicks, 1);
        // Headless: the press and the release. Drawing: a pass a frame, and one more for the resize.
        EXPECT_EQ(f.ui->layoutPasses(), before + (drawing ? 3 : 2));
    }
}

// With nothing drawn and no input there is no layout pass: an element in a grid asked for its
// rectangle still stands in its cell, as the grid is now.
TEST(UiOncePerFrame, AHeadlessGridCellStandsInItsCellWithoutALayoutPass) {
    struct Fixture : UiFixture {
        void TestBody() override {}
    } f;
    f.build(1280, 720, true);
    f.renderer->enableStatistics(false);
    auto& grid = f.element("Grid", {600, 200});
    auto& layout = grid.object().addComponent<UiGridLayout>();
    layout.cellSize = {100, 50};
    layout.spacing = {10, 10};
    std::vector<UiRect*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(&f.element("Cell", {1, 1}, {0, 0}, &grid.object()));
    f.frame();
    layout.cellSize = {120, 50};
    f.frame();
    const Rect2 first = cells[0]->worldRect(), third = cells[2]->worldRect();
    const float scale = f.canvas->scaleFactor();
    EXPECT_NEAR(first.width(), 120 * scale, 0.01);
    EXPECT_NEAR(third.min.x - first.min.x, 2 * (120 + 10) * scale, 0.01);
    EXPECT_NEAR(third.min.y, first.min.y, 0.01);
}

}  // namespace
