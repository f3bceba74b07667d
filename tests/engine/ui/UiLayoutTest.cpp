/*
 * Checks where the layout puts elements on the screen, from the canvas scale up to grids. Each
 * test sets sizes, anchors and offsets in canvas units and compares the resulting rectangles in
 * pixels with hand-worked numbers. Outside the scale table, the screen starts at 1280x720 against
 * a 1920x1080 reference, so one unit is 2/3 pixel and 1.5 converts back. Some rectangles are read
 * straight after a change, while moves that must pass between a transform and its anchored
 * position get a frame() first.
 */
#include <cmath>

#include "UiFixture.h"
#include "engine/ui/UiGridLayout.h"

using namespace tovrel;
using namespace tovrel::test;

namespace {

// A match between 0 and 1 blends the width and height ratios geometrically, not linearly: 800x600
// at 0.5 gives sqrt(0.41667 * 0.55556) = 0.481125, where a plain average would give 0.4861.
TEST(UiCanvasScale, ReferenceResolutionScalesToTheScreen) {
    struct Case {
        int w, h;
        float match;
        float scale;
    } cases[] = {
        {1920, 1080, 0.5f, 1.0f},    {1280, 720, 0.5f, 2.0f / 3.0f}, {3840, 2160, 0.0f, 2.0f},
        {800, 600, 0.5f, 0.481125f}, {800, 600, 1.0f, 600.0f / 1080}, {1080, 1080, 0.0f, 0.5625f},
        // Narrower than 4:3: as the 4:3 window of the same width, 1080x810 and 390x292.5.
        {1080, 1080, 1.0f, 0.75f},   {1080, 1080, 0.5f, 0.649519f},  {390, 844, 0.5f, 0.234548f},
        {390, 844, 0.0f, 390.0f / 1920},
    };
    for (auto& c : cases) {
        Engine engine;
        auto& in = engine.addSystem(std::make_unique<ScriptedInput>(c.w, c.h));
        engine.aliasSystem<Input>(in);
        auto& canvas = engine.createObject("Canvas").addComponent<UiCanvas>();
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h << " match " << c.match;
        // Whatever the match, the canvas spans the full window width once its size is scaled back
        // to pixels.
        EXPECT_NEAR(canvas.size().x * canvas.scaleFactor(), static_cast<float>(c.w), 1e-2);
    }
}

struct UiLayout : UiFixture {};

TEST_F(UiLayout, AnchorsPinCornersAndStretchEdgesInPixels) {
    const float s = 2.0f / 3.0f;  // 1280x720 from 1920x1080
    auto& corner = element("Corner", {120, 60}, {-30, -30});
    corner.anchorMin = corner.anchorMax = {1, 1};
    corner.pivot = {1, 1};
    expectRect(corner.worldRect(), {1280 - 150 * s, 720 - 90 * s}, {1280 - 30 * s, 720 - 30 * s});

    auto& bottomLeft = element("BottomLeft", {100, 100}, {0, 0});
    bottomLeft.anchorMin = bottomLeft.anchorMax = bottomLeft.pivot = {0, 0};
    expectRect(bottomLeft.worldRect(), {0, 0}, {100 * s, 100 * s});

    // With stretched anchors the size is added to the parent's, so -40 leaves 20 units free on
    // each side.
    auto& inset = element("Inset", {-40, -40});
    inset.anchorMin = {0, 0};
    inset.anchorMax = {1, 1};
    expectRect(inset.worldRect(), {20 * s, 20 * s}, {1280 - 20 * s, 720 - 20 * s});

    auto& centre = element("Centre", {200, 100}, {100, 0});
    expectRect(centre.worldRect(), {640, 360 - 50 * s}, {640 + 200 * s, 360 + 50 * s});
}

TEST_F(UiLayout, NestedElementsLayOutInTheirParentsRectangle) {
    // The child's top edge is 10 units below the panel's top, at 400 - 10 = 390, and its bottom at
    // 340.
    auto& panel = element("Panel", {600, 400}, {0, 0});
    panel.pivot = {0, 0};  // the panel's bottom-left corner at the canvas centre
    auto& child = element("Child", {100, 50}, {10, -10}, &panel.object());
    child.anchorMin = child.anchorMax = {0, 1};
    child.pivot = {0, 1};
    const float s = 2.0f / 3.0f;
    expectRect(child.worldRect(), {640 + 10 * s, 360 + 340 * s}, {640 + 110 * s, 360 + 390 * s});
    // Scaling the parent object scales the child on the screen.
    panel.object().transform().localScale = {2, 2, 1};
    // Scaling works about the panel's pivot, so its bottom-left corner stays at (640, 360) and the
    // child's offsets from there double: 340 becomes 680.
    expectRect(child.worldRect(), {640 + 20 * s, 360 + 680 * s}, {640 + 220 * s, 360 + 780 * s});
}

TEST_F(UiLayout, TransformAndAnchoredPositionMoveTogether) {
    auto& r = element("Indicator", {100, 100});
    frame();
    // The game places it in pixels...
    r.object().transform().setPosition({45, 45, 0});
    frame();
    expectRect(r.worldRect(), {45 - 100.0f / 3, 45 - 100.0f / 3}, {45 + 100.0f / 3, 45 + 100.0f / 3});
    // The position is the pivot's, measured from the centre anchor: (45 - 640) * 1.5 = -892.5
    // units.
    EXPECT_NEAR(r.anchoredPosition.x, (45 - 640) * 1.5f, 1e-3);
    // ...or in canvas units.
    r.anchoredPosition = {0, 0};
    frame();
    EXPECT_NEAR(r.object().transform().position().x, 640, 1e-3);
    // A window resize keeps each element at its anchors.
    auto& top = element("Top", {100, 100}, {0, -50});
    top.anchorMin = top.anchorMax = {0.5f, 1};
    frame();
    input->setScreenSize(1920, 1080);
    frame();
    // At 1920x1080 the scale is 1: the anchor is at (960, 1080), and the centre 50 below it.
    expectRect(top.worldRect(), {910, 980}, {1010, 1080});
}

TEST_F(UiLayout, CopiesKeepTheirPlace) {
    auto& r = element("Page", {300, 200}, {100, 50});
    frame();
    r.object().transform().localPosition.x = 400;  // moved through the transform
    // Copied before a frame has followed the move, so the copy must end up at 400 and not at the
    // 100 it was created with.
    Object& copy = engine.instantiate(r.object(), canvasObject);
    frame();
    EXPECT_NEAR(copy.getComponent<UiRect>()->anchoredPosition.x, 400, 1e-4);
    EXPECT_NEAR(copy.transform().localPosition.x, 400, 1e-4);
}

struct GridCase {
    Vec2 holder;
    int children;
    int columns;
    Vec2 firstCentre;  // canvas units from the holder's centre
    Vec2 lastCentre;
};

TEST_F(UiLayout, GridPlacesChildrenInCentredCells) {
    // Holder 1000 x 600, cells 150 x 150, spacing 20: 6 columns of 170 minus 20 = 1000 wide.
    GridCase cases[] = {
        {{1000, 600}, 18, 6, {-425, 170}, {425, -170}},  // 6 x 3 fills the holder exactly
        {{1000, 600}, 12, 6, {-425, 85}, {425, -85}},    // 2 rows, centred vertically
        {{1000, 600}, 3, 6, {-170, 0}, {170, 0}},        // one short row, centred
        {{160, 160}, 2, 1, {0, 85}, {0, -85}},           // the cell fits once: a column
    };
    // The column count comes from the holder's width, not from the children: (1000 + 20) / 170
    // gives 6 even for three cells, and (160 + 20) / 170 gives 1. Two rows in the 160-high holder
    // overflow it evenly, at 85 and -85.
    for (auto& c : cases) {
        engine.resetScene("Grid");
        // The reset replaces the scene, so canvasObject has to point at the new canvas before
        // elements are added under it.
        canvasObject = &engine.createObject("Canvas");
        canvasObject->addComponent<UiCanvas>();
        auto& holder = element("Holder", c.holder);
        auto& grid = holder.object().addComponent<UiGridLayout>();
        grid.cellSize = {150, 150};
        grid.spacing = {20, 20};
        std::vector<UiRect*> kids;
        for (int i = 0; i < c.children; ++i) kids.push_back(&element("Cell", {10, 10}, {0, 0}, &holder.object()));
        // An inactive child takes no cell. If it did, the row of three would become four and start
        // at -255 instead of -170.
        element("Hidden", {10, 10}, {0, 0}, &holder.object()).object().setActive(false);
        frame();
        EXPECT_EQ(grid.columns(), c.columns);
        auto centre = [&](UiRect* r) {
            Vec2 px = r->worldRect().center();
            return (px - Vec2(640, 360)) * 1.5f;
        };
        Vec2 f = centre(kids.front()), l = centre(kids.back());
        EXPECT_NEAR(f.x, c.firstCentre.x, 0.01) << c.children;
        EXPECT_NEAR(f.y, c.firstCentre.y, 0.01) << c.children;
        EXPECT_NEAR(l.x, c.lastCentre.x, 0.01) << c.children;
        EXPECT_NEAR(l.y, c.lastCentre.y, 0.01) << c.children;
        // The grid's cell size overrides the 10 x 10 the child was given.
        EXPECT_NEAR(kids.front()->size().x, 150, 1e-4);
    }
}

}  // namespace
