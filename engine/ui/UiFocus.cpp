// The UI system's hover and keyboard focus.
#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSelectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/detail/UiTree.h"

namespace tovrel {

using namespace ui_detail;

// An element without a UiRect gets a point far off the screen, which candidates() then rejects.
Vec2 UiSystem::centreOf(UiSelectable& s) {
    auto* r = s.object().getComponent<UiRect>();
    return r ? screenRectOf(*r).center() : Vec2(-1e9f, -1e9f);
}

namespace {
// The nearest canvas upwards decides alone: a nested canvas without keyboard navigation is not
// overruled by an outer one that has it.
bool onCanvasWithKeys(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<UiCanvas>()) return c->keyboardNavigation;
    return false;
}
}  // namespace

// Climbs from the object under the pointer to the nearest interactable element, so pointing at a
// button's label hovers the button. Without an Input system nothing is hovered. The flags on the
// elements change only when the hovered element does, and at most one carries it.
void UiSystem::updateHover(Engine& engine) {
    UiSelectable* now = nullptr;
    if (Input* in = engine.system<Input>())
        now = nearestUp<UiSelectable>(hitAt(in->mousePosition()), [](UiSelectable& s) { return s.interactable; });
    if (now == hovered_.get()) return;
    if (UiSelectable* old = hovered_.get()) old->hovered_ = false;
    hovered_ = Handle<UiSelectable>(now);
    if (now) now->hovered_ = true;
}

// Null clears the focus. The element losing it goes into a history of at most 16, oldest dropped
// first, from which processKeys() restores a lost focus. Focusing the same element again adds no
// entry.
void UiSystem::setFocus(UiSelectable* s) {
    if (UiSelectable* old = focused_.get()) {
        old->focused_ = false;
        if (old != s) {
            focusHistory_.push_back(focused_);
            if (focusHistory_.size() > 16) focusHistory_.erase(focusHistory_.begin());
        }
    }
    focused_ = Handle<UiSelectable>(s);
    if (s) s->focused_ = true;
}

std::vector<UiSelectable*> UiSystem::focusCandidates(Engine& engine) {
    if (!scanned_) rescan(engine);
    stale();
    return candidates(engine);
}

// Collects the elements the keys can reach: on canvases with keyboard navigation, enabled,
// interactable, with their centre on the screen and not covered there by something else. It relies
// on the scan that focusCandidates() and layout() make sure of.
std::vector<UiSelectable*> UiSystem::candidates(Engine& engine) {
    std::vector<UiSelectable*> out;
    const Vec2 screen = UiCanvas::screenSize(engine);
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!usable(o)) return;
        for (auto* sel : o.getComponents<UiSelectable>()) {
            if (!sel->enabled || !sel->interactable) continue;
            const Vec2 c = centreOf(*sel);
            if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
            if (reachable(*sel)) out.push_back(sel);
            // One element per object is enough: the search stops at the first that passes the
            // checks above, even if it turned out to be covered.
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

void UiSystem::moveFocus(Engine& engine, Vec2 direction) {
    auto candidates = this->candidates(engine);
    if (candidates.empty()) return;
    UiSelectable* from = focused_.get();
    // With no focus yet, or one the keys can no longer reach, the first press only brings the
    // focus to the first element in reading order.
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
        // Only elements more than a pixel ahead count, which leaves out those behind and those
        // level with the focus.
        if (along <= 1) continue;
        // Straight ahead beats nearer but off to the side.
        const float across = std::abs(v.x * direction.y - v.y * direction.x);
        // The lowest score wins. Pressing right, an element at offset (100, 0) scores 100, while
        // one at (60, 40) is nearer but scores 60 + 2.5 * 40 = 160. On a tie the earlier one in
        // reading order stays.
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
        setFocus(step > 0 ? candidates.front() : candidates.back());
        return;
    }
    const int n = static_cast<int>(candidates.size());
    // Wraps at both ends. The extra + n keeps the result from going negative: stepping -1 from
    // index 0 of 4 gives (0 - 1 + 4) % 4 = 3.
    const int i = (static_cast<int>(it - candidates.begin()) + step % n + n) % n;
    setFocus(candidates[static_cast<size_t>(i)]);
}

// Repairs a lost focus first, even when no key went down, then acts on at most one key: submit
// before Tab, Tab before the arrows.
void UiSystem::processKeys(Engine& engine) {
    // A focus that went away (its panel closed) goes back to the newest earlier one still there.
    auto gone = [](UiSelectable* f) {
        return !f->isActiveAndEnabled() || !f->interactable || !onCanvasWithKeys(f->object());
    };
    if (UiSelectable* f = focused_.get(); f && gone(f)) {
        f->focused_ = false;
        focused_.reset();
        while (!focusHistory_.empty()) {
            Handle<UiSelectable> back = focusHistory_.back();
            focusHistory_.pop_back();
            if (UiSelectable* b = back.get(); b && !gone(b)) {
                // Set directly rather than through setFocus(), so the history only shrinks here.
                // Entries that are gone too are dropped on the way, and if none is left the focus
                // stays empty.
                focused_ = back;
                b->focused_ = true;
                break;
            }
        }
    }
    Input* in = engine.system<Input>();
    if (!in || !in->anyKeyDown()) return;
    bool anyCanvas = false;
    for (UiCanvas* c : sortedCanvases()) anyCanvas = anyCanvas || c->keyboardNavigation;
    if (!anyCanvas) return;
    UiSelectable* f = focused_.get();
    if (f && in->getButtonDown("Submit")) {
        f->keyboardSubmit();
        stale();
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
    // The first direction held in the table's order wins, so up and right pressed in the same
    // frame move up only.
    for (const auto& a : arrows) {
        if (!in->getKeyDown(a.keys[0]) && !in->getKeyDown(a.keys[1]) && !in->getKeyDown(a.keys[2])) continue;
        if (f && a.dir.y == 0) {
            // Left and right are offered to the focused element first, as a slider needs them for
            // its value. Only when it does not use them does the focus move sideways.
            const bool adjusted = f->keyboardAdjust(static_cast<int>(a.dir.x));
            stale();
            if (adjusted) return;
        }
        moveFocus(engine, a.dir);
        return;
    }
}

// Hit-tests the element's own centre and climbs from what is found there. A label or icon below
// the element in the tree still counts as the element; a panel lying over it does not.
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
    // The outline starts 5 pixels outside the element and grows outwards: for a left edge at 100
    // and a thickness of 3, the left bar covers 92 to 95.
    const Vec2 lo = w.min - Vec2(gap), hi = w.max + Vec2(gap);
    const Object* src = f->objectPtr();
    // The bottom and top bars include the corners and the side bars fit between them. No two
    // overlap, so a translucent focus colour looks even all round.
    out.push_back(Quad{{lo.x - t, lo.y - t}, {hi.x + t, lo.y}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{lo.x - t, hi.y}, {hi.x + t, hi.y + t}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{lo.x - t, lo.y}, {lo.x, hi.y}, focusColor, 0, {0, 0}, {1, 1}, src});
    out.push_back(Quad{{hi.x, lo.y}, {hi.x + t, hi.y}, focusColor, 0, {0, 0}, {1, 1}, src});
}

}  // namespace tovrel
