// Keyboard focus, hover and the focus outline.
#include "UiFixture.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiToggle.h"

using namespace tovrel;
using namespace tovrel::test;

namespace {

struct UiKeys : UiFixture {
    // A 3 x 2 grid of buttons (canvas units), a toggle and a slider below it.
    UiButton* grid[2][3]{};
    UiToggle* toggle = nullptr;
    UiSlider* slider = nullptr;
    int clicks[2][3]{};

    void SetUp() override {
        build();
        canvas->keyboardNavigation = true;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                auto& e = element("B", {200, 100}, {(c - 1) * 300.0f, 300.0f - r * 200.0f});
                e.object().addComponent<UiImage>();
                grid[r][c] = &e.object().addComponent<UiButton>();
                grid[r][c]->addListener([this, r, c] { ++clicks[r][c]; });
            }
        auto& t = element("Toggle", {100, 60}, {-300, -200});
        t.object().addComponent<UiImage>();
        toggle = &t.object().addComponent<UiToggle>();
        auto& s = element("Slider", {400, 60}, {200, -200});
        s.object().addComponent<UiImage>();
        slider = &s.object().addComponent<UiSlider>();
        frame();
    }
    void press(const std::string& key) {
        input->pressKey(key);
        frame();
        frame();
    }
};

TEST_F(UiKeys, ArrowsMoveTheFocusToTheNearestElementThatWayAndEnterPresses) {
    EXPECT_EQ(ui->focused(), nullptr);
    press("down");  // the first key shows the focus on the first element in reading order
    EXPECT_EQ(ui->focused(), grid[0][0]);
    EXPECT_TRUE(grid[0][0]->isFocused());
    press("right");
    press("right");
    EXPECT_EQ(ui->focused(), grid[0][2]);
    press("right");  // nothing further right: the focus stays
    EXPECT_EQ(ui->focused(), grid[0][2]);
    press("down");
    EXPECT_EQ(ui->focused(), grid[1][2]);
    press("return");
    press("space");
    EXPECT_EQ(clicks[1][2], 2);
    press("down");  // the slider is straight below
    EXPECT_EQ(ui->focused(), slider);
    float before = slider->value();
    press("left");  // a focused slider takes left and right
    EXPECT_NEAR(slider->value(), before - UiSlider::KEY_STEP, 1e-5f);
    press("left");
    press("left");
    EXPECT_NEAR(slider->value(), 0.7f, 1e-5f);
}

TEST_F(UiKeys, TabWalksInReadingOrderAndWrapsAndTogglesFlipOnEnter) {
    std::vector<UiSelectable*> order;
    for (int i = 0; i < 9; ++i) {
        press("tab");
        order.push_back(ui->focused());
    }
    std::vector<UiSelectable*> expected{grid[0][0], grid[0][1], grid[0][2], grid[1][0], grid[1][1],
                                        grid[1][2], toggle,     slider,     grid[0][0]};
    EXPECT_EQ(order, expected);
    ui->setFocus(toggle);
    const bool was = toggle->isOn();
    press("return");
    EXPECT_NE(toggle->isOn(), was);
}

TEST_F(UiKeys, CoveredHiddenOrDisabledElementsCannotTakeTheFocus) {
    grid[0][1]->interactable = false;
    grid[1][0]->object().setActive(false);
    // A panel over the right column takes the presses there.
    auto& cover = element("Cover", {260, 600}, {300, 100});
    cover.object().addComponent<UiImage>();
    frame();
    auto candidates = ui->focusCandidates(engine);
    std::vector<UiSelectable*> expected{grid[0][0], grid[1][1], toggle, slider};
    EXPECT_EQ(candidates, expected);
    // A focus whose element goes away goes back to the one before it, or none.
    ui->setFocus(grid[0][0]);
    ui->setFocus(grid[1][1]);
    grid[1][1]->object().setActive(false);
    frame();
    EXPECT_EQ(ui->focused(), grid[0][0]);
    grid[0][0]->object().setActive(false);
    frame();
    EXPECT_EQ(ui->focused(), nullptr);
}

TEST_F(UiKeys, CanvasesOverPlayLeaveTheKeysToTheGame) {
    canvas->keyboardNavigation = false;
    press("tab");
    press("down");
    press("return");
    EXPECT_EQ(ui->focused(), nullptr);
    EXPECT_EQ(clicks[0][0], 0);
}

TEST_F(UiKeys, HoverAndFocusLightenTheElementAndTheFocusHasAnOutline) {
    auto colourOf = [&](const Object* o) {
        for (const auto& q : ui->lastQuads())
            if (q.source == o) return q.color;
        return Color{};
    };
    grid[0][0]->object().getComponent<UiImage>()->color = {0.2f, 0.2f, 0.2f, 1};
    frame();
    const Color plain = colourOf(grid[0][0]->objectPtr());
    const size_t quads = ui->lastQuads().size();
    input->setMouse(ui->focusCandidates(engine).front()->object().getComponent<UiRect>()->worldRect().center());
    frame();
    EXPECT_TRUE(grid[0][0]->isHovered());
    EXPECT_EQ(ui->lastQuads().size(), quads);
    EXPECT_GT(colourOf(grid[0][0]->objectPtr()).r, plain.r + 0.1f);
    input->setMouse({1, 1});
    frame();
    EXPECT_FALSE(grid[0][0]->isHovered());
    ui->setFocus(grid[0][0]);
    frame();
    EXPECT_EQ(ui->lastQuads().size(), quads + 4);  // the four sides of the outline
    // A panel opened over the focused element hides the outline with the element.
    auto& cover = element("Cover", {260, 160}, {-300, 300});
    cover.object().addComponent<UiImage>();
    frame();
    EXPECT_EQ(ui->lastQuads().size(), quads + 1) << "the cover, and no outline over it";
    EXPECT_EQ(ui->focused(), grid[0][0]) << "the focus waits for the panel to close";
    cover.object().setActive(false);
    frame();
    EXPECT_EQ(ui->lastQuads().size(), quads + 4);
}

// A controller walks the same focus: its pad and its left stick as the arrows, A as Enter.
TEST_F(UiKeys, AControllersPadStickAndAButtonWorkLikeTheArrowsAndEnter) {
    struct Case {
        const char* key;
        UiSelectable* focusAfter;
    };
    press("pad stick down");  // the first push shows the focus on the first element
    EXPECT_EQ(ui->focused(), grid[0][0]);
    for (const Case& c : {Case{"pad right", grid[0][1]}, Case{"pad stick right", grid[0][2]},
                          Case{"pad down", grid[1][2]}, Case{"pad stick left", grid[1][1]},
                          Case{"pad up", grid[0][1]}, Case{"pad stick down", grid[1][1]}}) {
        press(c.key);
        EXPECT_EQ(ui->focused(), c.focusAfter) << c.key;
    }
    press("pad a");
    EXPECT_EQ(clicks[1][1], 1);
    // The other face buttons press nothing.
    press("pad b");
    press("pad x");
    press("pad y");
    EXPECT_EQ(clicks[1][1], 1);
}

}  // namespace
