/*
 * Runs the UI for one frame: beginFrame turns touches, hover and keys into calls on elements, and
 * render lays out the canvases and turns their graphics into overlay quads. The rectangles stored
 * by the layout in render are the ones the next beginFrame tests input against. Once outside code
 * may have run, stale() has to be called; rectangles are then measured one by one and the canvas
 * order is rebuilt. Presses, focus and hover are held through handles, since a callback may
 * destroy what they refer to.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Object.h"
#include "engine/ui/ShapeCache.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiDragHandler.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiGridLayout.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSelectable.h"
#include "engine/ui/UiText.h"

namespace tovrel {

namespace {
// Looks at the object's own flag, not its parents'. That is enough for the tree walks here,
// because they go down from a canvas and stop at the first unusable object.
bool usable(const Object& o) { return !o.destroyPending() && o.activeSelf(); }

// Starts at the object itself and climbs. A component that is disabled or refused by `ok` does not
// end the search, so a press on a button that is not interactable can land on an interactable
// parent.
template <class T, class Ok>
T* nearestUp(Object* o, Ok ok) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>(); t && t->enabled && ok(*t)) return t;
    return nullptr;
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

UiSystem::UiSystem() : shapes_(std::make_unique<ShapeCache>()) {
    pointers_.reserve(10);
    ordered_.reserve(8);
    quads_.reserve(128);
}

// Textures die with the renderer's context; the renderer may already be gone here.
UiSystem::~UiSystem() = default;

TextRasterizer& UiSystem::text() { return TextRasterizer::shared(); }

// Adding a canvas twice is harmless: rescan offers canvases that may already be in the list, and a
// second entry would draw and hit-test the same tree twice.
void UiSystem::addCanvas(UiCanvas& c) {
    stale();
    for (auto& h : canvases_)
        if (h.get() == &c) return;
    canvases_.emplace_back(&c);
}

void UiSystem::removeCanvas(UiCanvas& c) {
    stale();
    // Handles whose canvas no longer exists are dropped in the same pass.
    std::erase_if(canvases_, [&](const Handle<UiCanvas>& h) { return !h || h.get() == &c; });
}

void UiSystem::rescan(Engine& engine) {
    // Shapes are made here, hidden ones too, so that showing one (a tap's ring) costs nothing.
    RenderSystem* renderer = RenderSystem::shown(engine) ? engine.system<RenderSystem>() : nullptr;
    std::function<void(Object&)> walk = [&](Object& o) {
        if (auto* c = o.getComponent<UiCanvas>(); c && c->created()) addCanvas(*c);
        if (renderer)
            for (UiImage* img : o.getComponents<UiImage>()) shapes_->prepare(*renderer, *img);
        for (auto& ch : o.children()) walk(*ch);
    };
    // Persistent objects live outside the scene's roots, so both lists have to be walked.
    for (auto& r : engine.scene().roots()) walk(*r);
    for (auto& r : engine.persistentRoots()) walk(*r);
    scanned_ = true;
}

void UiSystem::sceneLoaded(Engine& engine) {
    stale();
    rescan(engine);
}

void UiSystem::sceneUnloading(Engine&) {
    stale();
    // Presses on the old scene's elements end without clicks.
    pointers_.clear();
}

// Clears flags and leaves the data alone: screenRectOf then measures each element anew instead of
// reading laidWorld_, and sortedCanvases rebuilds its list on the next call. Cheap enough to call
// after each handler.
void UiSystem::stale() {
    laid_ = false;
    orderFresh_ = false;
}

const std::vector<UiCanvas*>& UiSystem::sortedCanvases() {
    if (orderFresh_) return ordered_;
    // Purging first is what lets the loop below use each handle's pointer without a null test.
    std::erase_if(canvases_, [](const Handle<UiCanvas>& h) { return !h || h->destroyPending(); });
    ordered_.clear();
    for (auto& h : canvases_) {
        UiCanvas* c = h.get();
        if (!c->isActiveAndEnabled()) continue;
        // Insertion keeps equal sort orders as they were added; a handful of canvases needs no more.
        auto at = ordered_.end();
        while (at != ordered_.begin() && c->sortOrder < (*(at - 1))->sortOrder) --at;
        // With orders 0 and 5 in the list, another 0 goes after the first 0 and before the 5. The
        // last entry is drawn last and hit-tested first.
        ordered_.insert(at, c);
    }
    orderFresh_ = true;
    return ordered_;
}

// One walk from the root down: each element is placed in the parent rectangle found one level up,
// and its screen rectangle is kept for drawing and hit tests.
void UiSystem::layoutTree(Object& o, const Rect2& parentRect, bool entry) {
    UiCanvas* canvas = o.getComponent<UiCanvas>();
    UiRect* r = o.getComponent<UiRect>();
    Rect2 own{};
    if (canvas) {
        // A canvas inside another is placed as laying out its elements one by one would place it.
        if (!entry) canvas->place();
        own = canvas->localRect();
    } else if (r) {
        r->syncSelfIn(parentRect);
        own = r->rectIn(parentRect);
    }
    if (r) {
        // The rectangle and the pass number are written together. An element skipped in this pass,
        // such as one under an inactive parent, keeps an older number, so screenRectOf does not
        // take its old rectangle for a current one.
        r->laidWorld_ = uiScreenRect(own, o.transform().worldMatrix());
        r->laidPass_ = pass_;
    }
    if (canvas || r)
        if (auto* g = o.getComponent<UiGridLayout>(); g && g->enabled) g->layoutChildrenIn(own);
    for (auto& ch : o.children())
        if (usable(*ch)) layoutTree(*ch, own, false);
}

void UiSystem::layout(Engine& engine) {
    if (!scanned_) rescan(engine);
    // The order of steps matters: stale() forces a fresh canvas list, the new pass number disowns
    // the rectangles of earlier passes, and laid_ is set after the last canvas is done, so a
    // half-finished layout is not relied on.
    stale();
    ++pass_;
    for (UiCanvas* c : sortedCanvases()) {
        c->place();
        layoutTree(c->object(), Rect2{}, true);
    }
    laid_ = true;
    laidScreen_ = UiCanvas::screenSize(engine);
}

Rect2 UiSystem::screenRectOf(UiRect& r) {
    // Both tests are needed: laid_ says that no outside code has run since the last pass, and the
    // pass number says that this element took part in it.
    if (laid_ && r.laidPass_ == pass_) return r.laidWorld_;
    return r.worldRect();
}

namespace {
// A finger or button pressed, moved or let go this frame.
bool pointersAct(const Engine& engine) {
    // A resting finger causes no callback in processPointers, so it is not worth a layout.
    if (const Input* in = engine.system<Input>())
        for (const Touch& t : in->touches())
            if (t.phase != TouchPhase::Stationary) return true;
    return false;
}
}  // namespace

void UiSystem::beginFrame(Engine& engine) {
    if (RenderSystem::shown(engine)) {
        // Input is read against what the last frame drew: nothing has moved since, unless the
        // window changed size or a scene was loaded.
        if (!laid_ || laidScreen_ != UiCanvas::screenSize(engine)) layout(engine);
        processPointers(engine);
        // Hovering only changes how an element is drawn.
        updateHover(engine);
    } else {
        // Nothing is drawn: the rectangles answer a press, a move or a release, and nothing else
        // (code that asks for one has it laid out on its own, as it is then).
        if (pointersAct(engine)) layout(engine);
        processPointers(engine);
    }
    // Comes after the pointers, so a key acts on the state that this frame's presses left behind.
    processKeys(engine);
    // The rest of the frame may move, add or remove elements before render lays them out again.
    stale();
}

// ---- hover and keyboard focus ----

Vec2 UiSystem::centreOf(UiSelectable& s) {
    // An element without a rectangle gets a point far off the screen, which the bounds test in
    // candidates() rejects.
    auto* r = s.object().getComponent<UiRect>();
    return r ? screenRectOf(*r).center() : Vec2(-1e9f, -1e9f);
}

namespace {
// The nearest canvas upwards decides, so a nested canvas can switch keys off for its own elements
// inside one that allows them.
bool onCanvasWithKeys(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<UiCanvas>()) return c->keyboardNavigation;
    return false;
}
}  // namespace

void UiSystem::updateHover(Engine& engine) {
    UiSelectable* now = nullptr;
    if (Input* in = engine.system<Input>())
        now = nearestUp<UiSelectable>(hitAt(in->mousePosition()), [](UiSelectable& s) { return s.interactable; });
    // Leaving early when nothing changed also covers a hovered element that was destroyed while
    // the pointer is now over nothing: both sides are null.
    if (now == hovered_.get()) return;
    if (UiSelectable* old = hovered_.get()) old->hovered_ = false;
    hovered_ = Handle<UiSelectable>(now);
    if (now) now->hovered_ = true;
}

// Null clears the focus. The element losing it is remembered for processKeys to return to, but
// focusing the same element again adds no entry.
void UiSystem::setFocus(UiSelectable* s) {
    if (UiSelectable* old = focused_.get()) {
        old->focused_ = false;
        if (old != s) {
            focusHistory_.push_back(focused_);
            // The history holds 16 entries; a 17th pushes out the oldest.
            if (focusHistory_.size() > 16) focusHistory_.erase(focusHistory_.begin());
        }
    }
    focused_ = Handle<UiSelectable>(s);
    if (s) s->focused_ = true;
}

// The entry for outside callers. They may have moved things since the last layout, so the stored
// rectangles are given up first; the key handling calls candidates() directly and can still use
// them.
std::vector<UiSelectable*> UiSystem::focusCandidates(Engine& engine) {
    if (!scanned_) rescan(engine);
    stale();
    return candidates(engine);
}

std::vector<UiSelectable*> UiSystem::candidates(Engine& engine) {
    std::vector<UiSelectable*> out;
    const Vec2 screen = UiCanvas::screenSize(engine);
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!usable(o)) return;
        for (auto* sel : o.getComponents<UiSelectable>()) {
            if (!sel->enabled || !sel->interactable) continue;
            const Vec2 c = centreOf(*sel);
            // The centre decides: an element half off the screen still counts while its middle is
            // visible.
            if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
            if (reachable(*sel)) out.push_back(sel);
            // One selectable per object is enough, as a second would share its rectangle. The
            // children are still walked, even if this one was covered.
            break;
        }
        for (auto& ch : o.children()) walk(*ch);
    };
    for (UiCanvas* c : sortedCanvases())
        if (c->keyboardNavigation) walk(c->object());
    // Reading order: rows from the top (a row is anything within a few pixels), then left to right.
    std::stable_sort(out.begin(), out.end(), [this](UiSelectable* a, UiSelectable* b) {
        Vec2 ca = centreOf(*a), cb = centreOf(*b);
        if (std::abs(ca.y - cb.y) > 8) return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return out;
}

// The direction is a unit vector along one axis, with y pointing up. The focus stays where it is
// when nothing lies that way.
void UiSystem::moveFocus(Engine& engine, Vec2 direction) {
    auto candidates = this->candidates(engine);
    if (candidates.empty()) return;
    UiSelectable* from = focused_.get();
    // Without a usable starting point the first element in reading order gets the focus, whatever
    // the direction.
    if (!from || std::find(candidates.begin(), candidates.end(), from) == candidates.end()) {
        setFocus(candidates.front());
        return;
    }
    const Vec2 origin = centreOf(*from);
    UiSelectable* best = nullptr;
    float bestScore = 0;
    for (UiSelectable* c : candidates) {
        if (c == from) continue;
        const Vec2 v = centreOf(*c) - origin;
        const float along = glm::dot(v, direction);
        // Drops what lies behind or level with the start, within one pixel.
        if (along <= 1) continue;
        // Straight ahead beats nearer but off to the side.
        const float across = std::abs(v.x * direction.y - v.y * direction.x);
        // The lowest score wins. Moving right, an element 100 pixels ahead and level scores 100,
        // while one 60 ahead and 30 to the side scores 60 + 75 = 135 and loses.
        const float score = along + 2.5f * across;
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    if (best) setFocus(best);
}

void UiSystem::stepFocus(Engine& engine, int step) {
    auto candidates = this->candidates(engine);
    if (candidates.empty()) return;
    auto it = std::find(candidates.begin(), candidates.end(), focused_.get());
    if (it == candidates.end()) {
        // With no focus to step from, Tab enters at the start and Shift+Tab at the end.
        setFocus(step > 0 ? candidates.front() : candidates.back());
        return;
    }
    const int n = static_cast<int>(candidates.size());
    // Adding n keeps the remainder from going negative: with 3 candidates, a step of -1 from index
    // 0 gives (0 - 1 + 3) % 3 = 2, the last one.
    const int i = (static_cast<int>(it - candidates.begin()) + step % n + n) % n;
    setFocus(candidates[static_cast<size_t>(i)]);
}

void UiSystem::processKeys(Engine& engine) {
    // A focus that went away (its panel closed) goes back to the newest earlier one still there.
    auto gone = [](UiSelectable* f) { return !f->isActiveAndEnabled() || !f->interactable || !onCanvasWithKeys(f->object()); };
    if (UiSelectable* f = focused_.get(); f && gone(f)) {
        // Changed directly rather than through setFocus, which would put the vanished element on
        // the history that is about to be searched.
        f->focused_ = false;
        focused_.reset();
        while (!focusHistory_.empty()) {
            Handle<UiSelectable> back = focusHistory_.back();
            // Entries are removed as they are tried, so those that are gone are forgotten for
            // good.
            focusHistory_.pop_back();
            if (UiSelectable* b = back.get(); b && !gone(b)) {
                focused_ = back;
                b->focused_ = true;
                break;
            }
        }
    }
    Input* in = engine.system<Input>();
    // The focus repair above runs in frames without a key too; the rest needs a key press.
    if (!in || !in->anyKeyDown()) return;
    bool anyCanvas = false;
    for (UiCanvas* c : sortedCanvases()) anyCanvas = anyCanvas || c->keyboardNavigation;
    if (!anyCanvas) return;
    UiSelectable* f = focused_.get();
    if (f && in->getButtonDown("Submit")) {
        f->keyboardSubmit();
        stale();
        // The handler may have closed or opened panels, so no further key of this frame is applied
        // to what it left.
        return;
    }
    if (in->getKeyDown("tab")) {
        stepFocus(engine, in->getKey("left shift") || in->getKey("right shift") ? -1 : 1);
        return;
    }
    // The arrow keys, a controller's pad and its left stick.
    const struct {
        const char* keys[3];
        Vec2 dir;
    } arrows[] = {{{"up", "pad up", "pad stick up"}, {0, 1}},
                  {{"down", "pad down", "pad stick down"}, {0, -1}},
                  {{"left", "pad left", "pad stick left"}, {-1, 0}},
                  {{"right", "pad right", "pad stick right"}, {1, 0}}};
    // The first direction in the table wins, so up and left pressed in the same frame move the
    // focus up.
    for (const auto& a : arrows) {
        if (!in->getKeyDown(a.keys[0]) && !in->getKeyDown(a.keys[1]) && !in->getKeyDown(a.keys[2])) continue;
        // Left and right are offered to the focused element first. A slider takes them as a change
        // of value; an element that answers false lets the focus move sideways.
        if (f && a.dir.y == 0) {
            const bool adjusted = f->keyboardAdjust(static_cast<int>(a.dir.x));
            stale();
            if (adjusted) return;
        }
        moveFocus(engine, a.dir);
        return;
    }
}

// Climbs from the topmost hit, so a label lying on a button counts as the button, while a panel
// from another branch of the tree does not.
bool UiSystem::reachable(UiSelectable& selectable) {
    for (Object* h = hitAt(centreOf(selectable)); h; h = h->parent())
        if (h == selectable.objectPtr()) return true;
    return false;
}

void UiSystem::drawFocus(std::vector<Quad>& out) {
    UiSelectable* f = focused_.get();
    if (!f || !f->isActiveAndEnabled()) return;
    // A panel opened over the focused element hides its outline too; the focus comes back to
    // it when the panel closes.
    if (!reachable(*f)) return;
    auto* r = f->object().getComponent<UiRect>();
    if (!r) return;
    const Rect2 w = screenRectOf(*r);
    const float gap = 5, t = focusThickness;
    const Vec2 lo = w.min - Vec2(gap), hi = w.max + Vec2(gap);
    const Object* src = f->objectPtr();
    // Four bars around the rectangle. With a left edge at 100, a gap of 5 and a thickness of 4,
    // the left bar spans 91 to 95. The bottom and top bars include the corners and the side bars
    // stop short of them, so a translucent colour is not blended twice there.
    out.push_back(Quad{{lo.x - t, lo.y - t}, {hi.x + t, lo.y}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{lo.x - t, hi.y}, {hi.x + t, hi.y + t}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{lo.x - t, lo.y}, {lo.x, hi.y}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{hi.x, lo.y}, {hi.x + t, hi.y}, focusColor, 0, {0, 0}, {1, 1}, src});
}

// ---- pointers ----

Object* UiSystem::hitIn(Object& o, Vec2 pixel) {
    if (!usable(o)) return nullptr;
    // Children draw over their parent, later siblings over earlier ones.
    const auto& kids = o.children();
    // Children are tried before this object's own rectangle is looked at, so a child that sticks
    // out of its parent can still be pressed.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Object* h = hitIn(**it, pixel)) return h;
    auto* r = o.getComponent<UiRect>();
    // A canvas is never a hit itself; a press on its empty area falls through to the canvases
    // below.
    if (!r || o.getComponent<UiCanvas>()) return nullptr;
    // Laid out already: the rectangle rules most elements out before their components are read.
    const bool laid = laid_ && r->laidPass_ == pass_;
    if (laid && !r->laidWorld_.contains(pixel)) return nullptr;
    bool target = false;
    for (auto& c : o.components()) {
        if (c->destroyPending() || !c->enabled) continue;
        if (auto* g = dynamic_cast<UiGraphic*>(c.get())) target = target || g->raycastTarget;
        if (dynamic_cast<UiSelectable*>(c.get()) || dynamic_cast<UiDragHandler*>(c.get())) target = true;
    }
    if (!target) return nullptr;
    return (laid ? r->laidWorld_ : r->worldRect()).contains(pixel) ? &o : nullptr;
}

Object* UiSystem::hitTest(Engine& engine, Vec2 pixel) {
    if (!scanned_) rescan(engine);
    // Outside code may have moved elements since the last layout, so they are measured anew for
    // this test.
    stale();
    return hitAt(pixel);
}

Object* UiSystem::hitAt(Vec2 pixel) {
    const auto& cs = sortedCanvases();
    // From the back of the list: the canvas drawn last lies on top and is asked first.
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
    // A press on nothing leaves no entry, so the later moves and the release of that finger are
    // ignored, even when they cross an element.
    if (!hit) return;
    Pointer p;
    p.press = p.last = pos;
    p.pressedObject = Handle<Object>(hit);
    // The two searches are independent. A button inside a dragged list yields both, and
    // pointerMoved decides later which of them keeps the press.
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

// The result points into pointers_, so adding or erasing an entry invalidates it.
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
    // The distance is measured from where the press began, not from the last move: from (10, 10)
    // to (13, 14) is 5 pixels. A selectable that refuses to yield, as the slider does, keeps the
    // press however far the finger goes.
    if (drag && !p.dragging && drag->isActiveAndEnabled() && (!sel || sel->yieldsToDrag()) &&
        glm::length(pos - p.press) >= drag->dragThreshold) {
        p.dragging = true;
        // A count rather than a flag, as two fingers can drag the same handler; pointerEnded takes
        // its share back.
        ++drag->dragging_;
        if (sel) {
            sel->setPressed(false);
            sel->pointerCanceled();
            stale();
            // Forgetting the selectable is what keeps the release from reaching pointerUp and
            // ending as a click.
            p.selectable.reset();
            sel = nullptr;
        }
        drag->onBeginDrag(e);
        stale();
    }
    if (p.dragging) {
        // Looked up again because onBeginDrag may have destroyed or disabled the handler. The move
        // that starts a drag also delivers its first onDrag.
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
    // Copied and erased before any callback, so a handler that changes the list, for example by
    // unloading the scene, cannot disturb this release.
    Pointer p = it->second;
    pointers_.erase(it);
    PointerEvent e{id, p.press, pos, pos - p.last};
    if (p.dragging) {
        if (UiDragHandler* d = p.dragHandler.get()) {
            // Counted down even when the handler is disabled and gets no onEndDrag; otherwise it
            // would go on counting as dragged.
            d->dragging_ = std::max(0, d->dragging_ - 1);
            if (d->isActiveAndEnabled()) d->onEndDrag(e);
            stale();
        }
    }
    UiSelectable* sel = p.selectable.get();
    if (!sel) return;
    // Cleared first, so the element already reads as released inside pointerUp or pointerCanceled.
    sel->setPressed(false);
    // An element disabled while held gets a cancel instead of a release, even with the finger
    // still over it.
    if (canceled || !sel->isActiveAndEnabled()) {
        sel->pointerCanceled();
        stale();
        return;
    }
    // Released over the pressed element (or one of its children).
    bool inside = false;
    for (Object* o = hitAt(pos); o; o = o->parent())
        if (o == sel->objectPtr()) {
            inside = true;
            break;
        }
    sel->pointerUp(e, inside);
    stale();
}

// ---- drawing ----

void UiSystem::drawImage(UiImage& img, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    Quad q{r.min, r.max, c, 0, {0, 0}, {1, 1}, img.objectPtr()};
    if (const UiShape shape = img.shapeKind(); renderer_ && shape != UiShape::Rect) {
        // Shapes are requested in whole pixels, with the corner radius scaled to the screen as
        // well. A plain rectangle, or a run without a renderer, keeps texture 0.
        int w = static_cast<int>(std::lround(r.width())), h = static_cast<int>(std::lround(r.height()));
        q.texture = shapes_->texture(*renderer_, shape, w, h, img.cornerRadius * pixelScale, img.ringThickness);
    }
    out.push_back(q);
}

void UiSystem::drawText(UiText& t, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    if (t.text.empty()) return;
    // A font size of 24 at scale 1.5 is rasterised at 36 pixels instead of being stretched. The
    // floor of 1 covers tiny scales, and a wrap width of 0 stands for no wrapping.
    int px = std::max(1, static_cast<int>(std::lround(t.fontSize * pixelScale)));
    int wrapWidth = t.wrap ? std::max(1, static_cast<int>(std::floor(r.width()))) : 0;
    float h, v;
    parseTextAlignment(t.alignment, h, v);
    auto& k = t.cache;
    // A text rasterised while no renderer was there has a size but no texture, and has to be made
    // again. The width test keeps texts that gave no pixels from being retried each frame.
    bool needsUpload = renderer_ && !k.texture && k.width > 0;
    if (!k.valid || needsUpload || k.text != t.text || k.pixelSize != px || k.bold != t.bold ||
        k.wrapWidth != wrapWidth) {
        TextRasterizer::Image& img = textImage_;
        // Room for a long line at a large size, so a text that grows a digit takes no memory.
        constexpr std::size_t kTextBytesReserved = 1024 * 128 * 4;
        if (img.rgba.capacity() < kTextBytesReserved) img.rgba.reserve(kTextBytesReserved);
        bool ok = TextRasterizer::shared().render(t.text, px, t.bold, wrapWidth, h, img);
        ++textRasterizations_;
        if (renderer_ && ok && img.width > 0) {
            // A new text of the same size reuses the texture; another size needs a new one, and
            // the old one is destroyed first.
            if (k.texture && k.width == img.width && k.height == img.height) {
                renderer_->updateTexture(k.texture, img.width, img.height, img.rgba.data());
            } else {
                if (k.texture) renderer_->destroyTexture(k.texture);
                k.texture = renderer_->createTexture(img.width, img.height, img.rgba.data());
            }
        }
        k.text = t.text;
        k.pixelSize = px;
        k.bold = t.bold;
        k.wrapWidth = wrapWidth;
        // A failed render is cached with size 0, so it draws nothing and is not tried again until
        // the text or one of the compared settings changes.
        k.width = ok ? img.width : 0;
        k.height = ok ? img.height : 0;
        k.valid = true;
    }
    if (k.width <= 0 || k.height <= 0) return;
    // Whole pixels keep the glyphs sharp.
    float x = std::round(r.min.x + (r.width() - static_cast<float>(k.width)) * h);
    // The factors share out the free space: 50 pixels of height with a text of 20 leave 30, so 0.5
    // puts it 15 above the bottom edge.
    float y = std::round(r.min.y + (r.height() - static_cast<float>(k.height)) * v);
    out.push_back(Quad{{x, y},
                       {x + static_cast<float>(k.width), y + static_cast<float>(k.height)},
                       c,
                       renderer_ ? k.texture : 0,
                       {0, 0},
                       {1, 1},
                       t.objectPtr()});
}

void UiSystem::collectDraw(Object& o, std::vector<Quad>& out) {
    if (!usable(o)) return;
    auto* rect = o.getComponent<UiRect>();
    if (rect && !o.getComponent<UiCanvas>()) {
        Color tint{1, 1, 1, 1};
        bool lighten = false;
        if (auto* s = o.getComponent<UiSelectable>(); s && s->enabled) {
            // Being not interactable outranks being pressed, so an element switched off while held
            // shows the disabled colour.
            tint = !s->interactable ? s->disabledColor : s->isPressed() ? s->pressedColor : Color{1, 1, 1, 1};
            lighten = s->interactable && !s->isPressed() && (s->isHovered() || s->isFocused());
        }
        Rect2 r{};
        bool haveRect = false;
        float pixelScale = std::abs(o.transform().lossyScale().y);
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<UiGraphic*>(c.get());
            if (!g || !g->enabled || g->destroyPending()) continue;
            Color col = times(g->color, tint);
            if (col.a <= 0) continue;  // invisible: nothing to draw
            // Hovered or focused: the element's own backdrop lightens a little; texts stay.
            if (lighten && dynamic_cast<UiImage*>(g)) {
                const float k = 0.18f;
                // Moves each channel 18% of the way to white: 0.5 becomes 0.59, and 1 stays 1.
                // Alpha is unchanged.
                col = {col.r + (1 - col.r) * k, col.g + (1 - col.g) * k, col.b + (1 - col.b) * k, col.a};
            }
            // Measured on the first visible graphic, so objects with nothing to draw cost no
            // measuring, and several graphics share one result.
            if (!haveRect) {
                r = screenRectOf(*rect);
                haveRect = true;
            }
            if (auto* img = dynamic_cast<UiImage*>(g))
                drawImage(*img, r, pixelScale, col, out);
            else if (auto* txt = dynamic_cast<UiText*>(g))
                drawText(*txt, r, pixelScale, col, out);
        }
    }
    // Children follow their parent in the list and so cover it, which is the order hitIn searches
    // backwards.
    for (auto& ch : o.children()) collectDraw(*ch, out);
}

void UiSystem::render(Engine& engine) {
    renderer_ = engine.system<RenderSystem>();
    // Emptied before the early return, so lastQuads() does not keep showing an older frame.
    quads_.clear();
    // Nothing will be drawn: no layout, no overlay to collect, no text to rasterise.
    if (!RenderSystem::shown(engine)) return;
    // Laid out once a frame: the next frame's input is read against these rectangles.
    layout(engine);
    for (UiCanvas* c : sortedCanvases()) collectDraw(c->object(), quads_);
    // Added last, so the outline lies over all canvases.
    drawFocus(quads_);
    if (!renderer_) return;
    for (const Quad& q : quads_)
        renderer_->submitOverlay(OverlayQuad{q.min, q.max, q.color, q.texture, q.uvMin, q.uvMax});
}

void UiSystem::releaseTexture(unsigned texture) {
    // Uses the renderer found by the latest render(); before the first one there is none, and the
    // call does nothing.
    if (renderer_ && texture) renderer_->destroyTexture(texture);
}

}  // namespace tovrel
