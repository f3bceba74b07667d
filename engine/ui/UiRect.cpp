/*
 * Computes element rectangles from anchors and keeps transforms and anchoredPosition in step.
 * Rectangles are resolved through the parent, up to a canvas, whose size comes from the screen.
 * layout() walks the same chain from the root down, and syncSelfIn() compares the present values
 * with those of the last sync to tell which side changed. The variants ending in "In" take a
 * parent rectangle that is already known.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGridLayout.h"

namespace tovrel {

// The canvas is asked first, so it wins on an object that has both components; out is left
// untouched on false.
bool uiLocalRect(const Object& o, Rect2& out) {
    if (auto* c = o.getComponent<UiCanvas>()) {
        out = c->localRect();
        return true;
    }
    if (auto* r = o.getComponent<UiRect>()) {
        out = r->rect();
        return true;
    }
    return false;
}

// Without a parent, or with one that has no rectangle, this is empty at the origin, so size() then
// equals sizeDelta.
Rect2 UiRect::parentRect() const {
    Rect2 r{};
    if (objectPtr() && object().parent()) uiLocalRect(*object().parent(), r);
    return r;
}

Rect2 UiRect::rect() const {
    // A canvas's rectangle is the screen's, whatever its UiRect says.
    if (objectPtr())
        if (auto* c = object().getComponent<UiCanvas>()) return c->localRect();
    return rectIn(parentRect());
}

Rect2 UiRect::rectIn(const Rect2& pr) const {
    // With a parent 400 wide, anchors 0 to 1 and sizeDelta -20, the width is 380; a pivot of 0.5
    // then spans -190 to 190.
    Vec2 size = pr.size() * (anchorMax - anchorMin) + sizeDelta;
    Vec2 min = -pivot * size;
    return {min, min + size};
}

void UiRect::setSize(Vec2 size) { sizeDelta = size - parentRect().size() * (anchorMax - anchorMin); }

Vec2 UiRect::anchorReference() const { return anchorReferenceIn(parentRect()); }

Vec2 UiRect::anchorReferenceIn(const Rect2& pr) const {
    return pr.min + pr.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
}

UiCanvas* UiRect::canvas() const {
    for (Object* o = objectPtr(); o; o = o->parent())
        if (auto* c = o->getComponent<UiCanvas>()) return c;
    return nullptr;
}

void UiRect::syncSelf() {
    if (!objectPtr() || object().getComponent<UiCanvas>()) return;
    syncSelfIn(parentRect());
}

// Decides which side moved since the last sync. A written anchoredPosition is checked before a
// moved transform, so it wins when both changed.
void UiRect::syncSelfIn(const Rect2& parentRect) {
    Vec3& lp3 = transform().localPosition;
    Vec2 lp{lp3.x, lp3.y};
    Vec2 ref = anchorReferenceIn(parentRect);
    const Object* parent = object().parent();
    if (!synced_) {
        if (lp == Vec2(0, 0)) lp = ref + anchoredPosition;
    } else if (anchoredPosition != lastAnchored_) {
        lp = ref + anchoredPosition;  // code wrote anchoredPosition
    } else if (parent == lastParent_ && ref != lastRef_ && lp == lastLocal_) {
        // If the reference goes from x 100 to 150, an element at 110 moves to 160 and its offset
        // stays 10. After a change of parent the local position is kept instead.
        lp += ref - lastRef_;  // the parent changed size: the element keeps its place at its anchors
    }
    lp3.x = lp.x;
    lp3.y = lp.y;
    // Recomputed in every case, which is how a moved transform reaches anchoredPosition.
    anchoredPosition = lp - ref;
    lastAnchored_ = anchoredPosition;
    lastRef_ = ref;
    lastLocal_ = lp;
    lastParent_ = parent;
    synced_ = true;
}

void UiRect::applyAnchoredPosition() {
    if (!objectPtr()) return;
    applyAnchoredPositionIn(parentRect());
}

void UiRect::applyAnchoredPositionIn(const Rect2& parentRect) {
    Vec2 ref = anchorReferenceIn(parentRect);
    Vec3& lp3 = transform().localPosition;
    lp3.x = ref.x + anchoredPosition.x;
    lp3.y = ref.y + anchoredPosition.y;
    // Recording the values just applied keeps the next syncSelfIn() from taking this placement for
    // a move by other code.
    lastAnchored_ = anchoredPosition;
    lastRef_ = ref;
    lastLocal_ = {lp3.x, lp3.y};
    lastParent_ = object().parent();
    synced_ = true;
}

// Root first, so every element is placed in its parent's present place.
void UiRect::layoutChain(Object* o) {
    if (!o) return;
    layoutChain(o->parent());
    // A grid places its cells: an element in one stands where the frame's layout would put it.
    if (Object* p = o->parent())
        if (auto* g = p->getComponent<UiGridLayout>(); g && g->enabled)
            g->layoutChildren();
    // Placed before its children are synced, as the recursion returns from the root downwards.
    if (auto* c = o->getComponent<UiCanvas>()) c->place();
    if (auto* r = o->getComponent<UiRect>()) r->syncSelf();
}

void UiRect::layout() {
    if (objectPtr()) layoutChain(objectPtr());
}

Rect2 UiRect::worldRect() {
    layout();
    return uiScreenRect(rect(), transform().localToWorld());
}

Rect2 uiScreenRect(const Rect2& r, const Mat4& m) {
    Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    // All four corners are transformed, so a rotated element yields the upright box around it.
    for (Vec2 c : corners) {
        Vec4 w = m * Vec4(c.x, c.y, 0, 1);
        lo = glm::min(lo, Vec2(w.x, w.y));
        hi = glm::max(hi, Vec2(w.x, w.y));
    }
    return {lo, hi};
}

void UiRect::describe(Describer& d) {
    // Copies take the element's present place, also when code moved its transform.
    if (created() && objectPtr()) layout();
    d.field("anchorMin", anchorMin);
    d.field("anchorMax", anchorMax);
    d.field("pivot", pivot);
    d.field("anchoredPosition", anchoredPosition);
    d.field("sizeDelta", sizeDelta);
}

void UiRect::onCreate() { layout(); }

}  // namespace tovrel
