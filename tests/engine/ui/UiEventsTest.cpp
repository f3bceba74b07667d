/*
 * Drives buttons, drag handlers, sliders and toggles with simulated touches and checks which
 * callbacks fire. A touch is put into input, the next frame() turns it into presses, clicks or
 * drags, and listeners record what reached them. State between press and release can be seen only
 * if a frame() runs between the two. Positions of touches are in pixels, sizes and positions of
 * elements in canvas units, at two thirds of a pixel per unit.
 */
#include "UiFixture.h"
#include "engine/services/Log.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiDragHandler.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"

using namespace tovrel;
using namespace tovrel::test;

namespace {

// Stands in for a game component whose method a scene names by text: describe() registers hit
// under the name "hit", which is how the button finds it.
class Target : public Component {
    TOVREL_COMPONENT(Target)
public:
    int hits = 0;
    void hit() { ++hits; }
    void describe(Describer& d) override { d.method("hit", this, &Target::hit); }
};

struct UiEvents : UiFixture {
    // A 300 x 100 button at the canvas centre: pixels 540..740 x 326.7..393.3 on 1280 x 720.
    UiButton& button(const char* name = "Button", Vec2 pos = {0, 0}, Object* parent = nullptr) {
        auto& r = element(name, {300, 100}, pos, parent);
        r.object().addComponent<UiImage>();
        return r.object().addComponent<UiButton>();
    }
    // Two frames follow the tap, so the checks after it see the finished click even if press and
    // release are handled in separate frames.
    void tapAndSettle(float x, float y) {
        input->tap(x, y);
        frame();
        frame();
    }
};

TEST_F(UiEvents, ButtonClicksOnReleaseOverItAndTouchesStayVisible) {
    auto& b = button();
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    input->beginTouch(1, {600, 360});
    frame();
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(input->touchCount(), 1);  // the game reads the same touch
    // The finger has moved 10 pixels but is still within 540..740, so the release counts as a
    // click.
    input->endTouch(1, {610, 360});
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.isPressed());

    // Released elsewhere: no click.
    input->beginTouch(1, {600, 360});
    frame();
    // Leaving the button before the release gives up the click, so the count stays at 1.
    input->moveTouch(1, {100, 100});
    frame();
    input->endTouch(1, {100, 100});
    frame();
    EXPECT_EQ(clicks, 1);

    // Outside, inactive, not interactable: no click.
    tapAndSettle(100, 100);
    tapAndSettle(541, 327);  // just inside the edge
    EXPECT_EQ(clicks, 2);
    // Each reason to ignore a tap is tried alone: interactable is set back to true before the
    // object is deactivated.
    b.interactable = false;
    tapAndSettle(600, 360);
    b.interactable = true;
    b.object().setActive(false);
    tapAndSettle(600, 360);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, TopmostElementTakesThePressAndChildrenPassItUp) {
    auto& under = button("Under");
    // 100 units shift Over by about 67 pixels, to 607..807. Under covers 540..740, so x = 700 hits
    // both and x = 560 only Under.
    auto& over = button("Over", {100, 0});
    auto& label = element("Label", {300, 100}, {0, 0}, &under.object());
    label.object().addComponent<UiText>().text = "Play";
    int u = 0, o = 0;
    under.addListener([&] { ++u; });
    over.addListener([&] { ++o; });
    tapAndSettle(700, 360);  // both cover it; Over comes later, so it is on top
    EXPECT_EQ(o, 1);
    EXPECT_EQ(u, 0);
    tapAndSettle(560, 360);  // only Under and its label
    EXPECT_EQ(u, 1);
    // The hit test names the label itself. The click still reached Under because a press climbs
    // from the element hit to a parent that handles it.
    EXPECT_EQ(ui->hitTest(engine, {560, 360}), &label.object());
}

TEST_F(UiEvents, SceneWiredTargetMethodIsCalled) {
    auto& b = button();
    auto& handler = engine.createObject("Handler");
    auto& t = handler.addComponent<Target>();
    b.onClickTarget = Handle<Object>(&handler);
    // The method may be named with its component or alone; both forms reach the same hit(), which
    // makes two hits.
    b.onClickMethod = "Target.hit";
    tapAndSettle(640, 360);
    b.onClickMethod = "hit";
    tapAndSettle(640, 360);
    EXPECT_EQ(t.hits, 2);

    log::setStderr(false);
    log::startCapture();
    // A name that no component has is looked up at the click, not when it is assigned, and ends in
    // one log line.
    b.onClickMethod = "missing";
    tapAndSettle(640, 360);
    auto lines = log::stopCapture();
    log::setStderr(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no component of Handler has a method missing"), std::string::npos);
}

TEST_F(UiEvents, DragCarriesPressAndCurrentPositionsAndCancelsTheChildClick) {
    // The holder fills the canvas and is the button's parent, so a press on the button can still
    // become a drag of the holder.
    auto& holder = element("Holder", {1920, 1080});
    auto& drag = holder.object().addComponent<UiDragHandler>();
    auto& b = button("Level", {0, 0}, &holder.object());
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    std::vector<std::string> log;
    auto fmt = [](const char* what, const PointerEvent& e) {
        return std::string(what) + " " + std::to_string(int(e.pressPosition.x)) + "->" +
               std::to_string(int(e.position.x));
    };
    drag.beginDragCallback = [&](const PointerEvent& e) { log.push_back(fmt("begin", e)); };
    drag.dragCallback = [&](const PointerEvent& e) { log.push_back(fmt("drag", e)); };
    drag.endDragCallback = [&](const PointerEvent& e) { log.push_back(fmt("end", e)); };

    input->beginTouch(1, {640, 360});
    frame();
    input->moveTouch(1, {635, 360});  // below the threshold: still a press of the button
    frame();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(b.isPressed());
    // 140 pixels from the press is past the threshold: the drag starts and the button loses its
    // press, so no click can follow.
    input->moveTouch(1, {500, 360});
    frame();
    EXPECT_TRUE(drag.isDragging());
    EXPECT_FALSE(b.isPressed());
    input->moveTouch(1, {400, 360});
    frame();
    input->endTouch(1, {400, 360});
    frame();
    // The frame that starts the drag reports both begin and drag. The press position stays 640
    // throughout, not the point where the threshold was crossed.
    std::vector<std::string> expected{"begin 640->500", "drag 640->500", "drag 640->400", "end 640->400"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(drag.isDragging());

    // A press straight on the holder drags too.
    log.clear();
    input->beginTouch(2, {100, 100});
    frame();
    input->moveTouch(2, {300, 100});
    frame();
    // A cancelled touch still ends its drag, so begin, drag and end make three entries and a
    // handler is not left dragging.
    input->cancelTouch(2);
    frame();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(UiEvents, SliderFollowsThePointerAndReportsChanges) {
    auto& r = element("Slider", {600, 40});  // pixels 440..840
    auto& fill = element("Fill", {0, 0}, {0, 0}, &r.object());
    // Anchored from corner to corner with no size of its own, the fill spans the slider; the
    // slider then shows its value by moving anchorMax.x.
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    auto& slider = r.object().addComponent<UiSlider>();
    slider.fillRect = Handle<Object>(&fill.object());
    std::vector<float> values;
    slider.addListener([&](float v) { values.push_back(v); });
    input->beginTouch(1, {540, 360});
    frame();
    input->moveTouch(1, {740, 360});
    frame();
    input->moveTouch(1, {2000, 360});
    frame();
    input->endTouch(1, {2000, 360});
    frame();
    // The slider is 400 pixels wide from 440, so 540 gives 100 / 400 = 0.25 and 740 gives 0.75.
    // 2000 is held at 1, and the release there adds no further event.
    std::vector<float> expected{0.25f, 0.75f, 1.0f};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(fill.anchorMax.x, 1.0f);
    slider.setValue(0.5f);
    slider.setValue(0.5f);  // no change, no event
    slider.setValueWithoutNotify(0.1f);
    // Three values came from the touch and one from the first setValue(0.5f). The silent setter
    // adds none but still moves the fill.
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(fill.anchorMax.x, 0.1f);
    // NaN is stored as 0, so it can't end up in the fill's anchor.
    slider.setValue(NAN);
    EXPECT_EQ(slider.value(), 0.0f);
}

TEST_F(UiEvents, ToggleFlipsOnClickAndShowsItsMark) {
    auto& r = element("Toggle", {100, 100});
    r.object().addComponent<UiImage>();
    auto& mark = engine.createObject("Mark", &r.object());
    auto& toggle = r.object().addComponent<UiToggle>();
    toggle.graphic = Handle<Object>(&mark);
    std::vector<bool> changes;
    toggle.addListener([&](bool on) { changes.push_back(on); });
    // The toggle starts on, so the first click turns it off and hides the mark.
    tapAndSettle(640, 360);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.activeSelf());
    tapAndSettle(640, 360);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(mark.activeSelf());
    // Changes the state without calling listeners, so only the two clicks are in the list.
    toggle.setIsOnWithoutNotify(false);
    std::vector<bool> expected{false, true};
    EXPECT_EQ(changes, expected);
}

TEST_F(UiEvents, TwoFingersPressTwoButtons) {
    auto& a = button("A", {-500, 0});
    auto& b = button("B", {500, 0});
    int ca = 0, cb = 0;
    a.addListener([&] { ++ca; });
    b.addListener([&] { ++cb; });
    // 500 units are about 333 pixels, which puts one finger on the centre of each button.
    input->beginTouch(1, {640 - 333, 360});
    input->beginTouch(2, {640 + 333, 360});
    frame();
    EXPECT_TRUE(a.isPressed());
    EXPECT_TRUE(b.isPressed());
    // Presses are kept per touch id: lifting finger 2 clicks B while A stays pressed until finger
    // 1 is lifted.
    input->endTouch(2, {640 + 333, 360});
    frame();
    EXPECT_EQ(cb, 1);
    EXPECT_TRUE(a.isPressed());
    input->endTouch(1, {640 - 333, 360});
    frame();
    EXPECT_EQ(ca, 1);
}

}  // namespace
