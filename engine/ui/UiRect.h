#pragma once
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect2.h"

namespace tovrel {

class UiCanvas;

// The rectangle of a user-interface element, laid out in its parent's rectangle as anchors say:
// the anchors are fractions of the parent's rectangle (equal anchors pin a point, different ones
// stretch), sizeDelta is the size beyond the anchors' span, pivot the fraction of this rectangle
// that sits at anchoredPosition, measured from the anchors' reference point. Units are canvas
// units. anchoredPosition places the element at its first layout (unless its transform was placed
// already: a non-zero local position wins); after that both ways of moving it work: writing
// anchoredPosition moves the transform, moving the transform updates anchoredPosition, and a
// parent that changes size keeps anchoredPosition.
class UiRect : public Component {
    TOVREL_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // In the object's own space, around its origin (the pivot), canvas units.
    Rect2 rect() const;
    Vec2 size() const { return rect().size(); }
    // Sets sizeDelta so that size() becomes `size` under the current anchors.
    void setSize(Vec2 size);
    // On the screen, pixels, origin bottom left (lays out the element and its parents first).
    Rect2 worldRect();
    // The canvas this element is drawn on; nullptr outside any canvas.
    UiCanvas* canvas() const;
    // Brings the transform and anchoredPosition in line, parents first.
    void layout();
    // Places the transform at anchoredPosition now (layout groups), ignoring transform moves.
    void applyAnchoredPosition();
    // The anchors' reference point in the parent's space.
    Vec2 anchorReference() const;
    // The same two, given the parent's rectangle (a layout pass that already knows it).
    Rect2 rectIn(const Rect2& parentRect) const;
    Vec2 anchorReferenceIn(const Rect2& parentRect) const;
    void applyAnchoredPositionIn(const Rect2& parentRect);

    void describe(Describer& d) override;
    void onCreate() override;

private:
    friend class UiSystem;
    void syncSelf();
    static void layoutChain(Object* o);
    void syncSelfIn(const Rect2& parentRect);
    Rect2 parentRect() const;

    Vec2 lastRef_{0, 0};
    Vec2 lastLocal_{0, 0};
    Vec2 lastAnchored_{0, 0};
    const Object* lastParent_ = nullptr;
    bool synced_ = false;
    // Where the UI system's last layout pass put it on the screen; trusted by the UI system only
    // while laidPass_ is its current pass and nothing outside it ran since.
    Rect2 laidWorld_{};
    uint64_t laidPass_ = 0;
};

// The rectangle of an object in its own space (its UiRect, or its canvas); false when it has none.
bool uiLocalRect(const Object& object, Rect2& out);
// The screen rectangle (pixels) that holds a rectangle of an object's own space.
Rect2 uiScreenRect(const Rect2& local, const Mat4& localToWorld);

}  // namespace tovrel
