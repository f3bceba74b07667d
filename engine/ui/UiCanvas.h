#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect2.h"

namespace tovrel {

// A screen-space overlay drawn over the 3D scene. Its children lay out in canvas units; the canvas
// scales them to the screen from a reference resolution, matching width, height or a blend; a
// window narrower than 4:3 scales as a 4:3 one of its width, so nothing laid out across runs off it.
// The canvas object itself is placed at the screen's centre with the scale factor as its scale, so
// a child's world position is in screen pixels (origin bottom left) and moving a child by
// transform().setPosition(pixels) works.
class UiCanvas : public Component {
    TOVREL_COMPONENT(UiCanvas)
public:
    Vec2 referenceResolution{1920, 1080};
    // 0 matches the width, 1 the height, in between a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    // False: one canvas unit is one pixel.
    bool scaleWithScreen = true;
    // Higher canvases draw later (on top) and take presses first.
    int sortOrder = 0;
    // Arrow keys and Tab move a visible focus between its buttons, sliders and toggles; Enter
    // or Space presses. Off for canvases over play, whose keys belong to the game.
    bool keyboardNavigation = false;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's own size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;
    // Its rectangle around its own origin (the screen's centre), canvas units.
    Rect2 localRect() const;
    // Places the canvas object on the screen (the UI system does it every frame).
    void place();

    // The screen the UI lays out for, in pixels: the Input system's, else the UI system's.
    static Vec2 screenSize(const Engine& engine);

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;
    // The overlay stays on the screen.
    void onWorldShift(const Vec3&) override { place(); }

private:
    // The factor for the inputs it was last worked out for: they stay the same frame after frame.
    mutable Vec2 factorScreen_{0};
    mutable Vec2 factorReference_{0};
    mutable float factorMatch_ = -1;
    mutable float factor_ = 1;
};

}  // namespace tovrel
