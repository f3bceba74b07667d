// The UI system's pointers: presses, drags and clicks, and what lies under a pixel.
#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiDragHandler.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSelectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/detail/UiTree.h"

namespace tovrel {

using namespace ui_detail;

// Turns the touches of a frame into presses, drags and clicks on elements, and finds the topmost
// element under a pixel by walking canvases and their trees in reverse drawing order. A press
// stores a Pointer under its finger id, with the nearest selectable and drag handler; later moves
// and the release work from that record, and only the release tests again what lies below. Each
// handler call is followed by stale(), because the handler may have moved elements, and hits then
// compute rectangles afresh instead of trusting the last layout.
Object* UiSystem::hitIn(Object& o, Vec2 pixel) {
    if (!usable(o)) return nullptr;
    // Children draw over their parent, later siblings over earlier ones.
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Object* h = hitIn(**it, pixel)) return h;
    auto* r = o.getComponent<UiRect>();
    if (!r || o.getComponent<UiCanvas>()) return nullptr;
    // Laid out already: the rectangle rules most elements out before their components are read.
    const bool laid = laid_ && r->laidPass_ == pass_;
    // Children were tested before this, so one that sticks out of its parent's rectangle can still
    // be hit.
    if (laid && !r->laidWorld_.contains(pixel)) return nullptr;
    bool target = false;
    for (auto& c : o.components()) {
        if (c->destroyPending() || !c->enabled) continue;
        if (auto* g = dynamic_cast<UiGraphic*>(c.get())) target = target || g->raycastTarget;
        // A selectable counts even when not interactable, so it still covers what lies beneath it.
        if (dynamic_cast<UiSelectable*>(c.get()) || dynamic_cast<UiDragHandler*>(c.get())) target = true;
    }
    if (!target) return nullptr;
    return (laid ? r->laidWorld_ : r->worldRect()).contains(pixel) ? &o : nullptr;
}

Object* UiSystem::hitTest(Engine& engine, Vec2 pixel) {
    // Canvases must be registered before the first search, which may come before any frame.
    if (!scanned_) rescan(engine);
    stale();
    return hitAt(pixel);
}

Object* UiSystem::hitAt(Vec2 pixel) {
    const auto& cs = sortedCanvases();
    for (auto it = cs.rbegin(); it != cs.rend(); ++it)
        if (Object* h = hitIn((*it)->object(), pixel)) return h;
    return nullptr;
}

void UiSystem::processPointers(Engine& engine) {
    Input* in = engine.system<Input>();
    if (!in) return;
    for (const Touch& t : in->touches()) {
        switch (t.phase) {
            case TouchPhase::Began:
                pointerBegan(engine, t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                pointerMoved(engine, t.fingerId, t.position, t.deltaPosition);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
                pointerEnded(engine, t.fingerId, t.position, false);
                break;
            case TouchPhase::Canceled:
                pointerEnded(engine, t.fingerId, t.position, true);
                break;
        }
    }
}

void UiSystem::pointerBegan(Engine& engine, int id, Vec2 pos) {
    pointerEnded(engine, id, pos, true);  // a finger id coming back ends its stale press
    Object* hit = hitAt(pos);
    // Without a record, this finger's later moves and release are ignored, even if it slides onto
    // an element.
    if (!hit) return;
    Pointer p;
    p.press = p.last = pos;
    p.pressedObject = Handle<Object>(hit);
    // A selectable that is not interactable is passed over, so the press can go to an interactable
    // one further up.
    UiSelectable* sel = nearestUp<UiSelectable>(hit, [](UiSelectable& s) { return s.interactable; });
    UiDragHandler* drag = nearestUp<UiDragHandler>(hit, [](UiDragHandler&) { return true; });
    p.selectable = Handle<UiSelectable>(sel);
    p.dragHandler = Handle<UiDragHandler>(drag);
    if (Pointer* old = pointer(id))
        *old = p;
    else
        pointers_.emplace_back(id, p);
    if (sel) {
        sel->setPressed(true);
        sel->pointerDown(PointerEvent{id, pos, pos, {0, 0}});
        stale();
    }
}

UiSystem::Pointer* UiSystem::pointer(int id) {
    for (auto& [pid, p] : pointers_)
        if (pid == id) return &p;
    return nullptr;
}

void UiSystem::pointerMoved(Engine&, int id, Vec2 pos, Vec2 delta) {
    Pointer* found = pointer(id);
    if (!found) return;
    Pointer& p = *found;
    p.last = pos;
    PointerEvent e{id, p.press, pos, delta};
    UiDragHandler* drag = p.dragHandler.get();
    UiSelectable* sel = p.selectable.get();
    // Distance counts from the press, so slow moves add up: with a threshold of 10, a press at
    // (100, 100) starts dragging at (106, 108). A slider never yields, so it keeps its press.
    if (drag && !p.dragging && drag->isActiveAndEnabled() && (!sel || sel->yieldsToDrag()) &&
        glm::length(pos - p.press) >= drag->dragThreshold) {
        p.dragging = true;
        // A count rather than a flag, since several fingers can drag one handler; pointerEnded
        // takes this one off.
        ++drag->dragging_;
        if (sel) {
            sel->setPressed(false);
            sel->pointerCanceled();
            stale();
            // With the selectable forgotten, the release cannot become a click.
            p.selectable.reset();
            sel = nullptr;
        }
        drag->onBeginDrag(e);
        stale();
    }
    if (p.dragging) {
        // The move that starts a drag also arrives here, and the handle is read again because
        // onBeginDrag may have destroyed its handler.
        if (UiDragHandler* d = p.dragHandler.get(); d && d->isActiveAndEnabled()) d->onDrag(e);
        stale();
        return;
    }
    if (sel && sel->isActiveAndEnabled()) sel->pointerMove(e);
    stale();
}

void UiSystem::pointerEnded(Engine&, int id, Vec2 pos, bool canceled) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(), [id](const auto& e) { return e.first == id; });
    if (it == pointers_.end()) return;
    // Copied and erased first, so the record is already gone when the handlers below run.
    Pointer p = it->second;
    pointers_.erase(it);
    PointerEvent e{id, p.press, pos, pos - p.last};
    if (p.dragging) {
        if (UiDragHandler* d = p.dragHandler.get()) {
            // Counted down even for a disabled handler, which gets no onEndDrag; a canceled drag
            // does get it.
            d->dragging_ = std::max(0, d->dragging_ - 1);
            if (d->isActiveAndEnabled()) d->onEndDrag(e);
            stale();
        }
    }
    UiSelectable* sel = p.selectable.get();
    if (!sel) return;
    sel->setPressed(false);
    if (canceled || !sel->isActiveAndEnabled()) {
        sel->pointerCanceled();
        stale();
        return;
    }
    // Released over the pressed element (or one of its children).
    bool inside = false;
    // Walking up from the hit makes a release on a button's label count as inside, while one on a
    // panel covering the button does not.
    for (Object* o = hitAt(pos); o; o = o->parent())
        if (o == sel->objectPtr()) {
            inside = true;
            break;
        }
    sel->pointerUp(e, inside);
    stale();
}

}  // namespace tovrel
