#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
bool usable(const Object& o) { return !o.destroyPending() && o.activeSelf(); }

template <class T>
T* nearestUp(Object* o, const std::function<bool(T&)>& ok) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>(); t && t->enabled && ok(*t)) return t;
    return nullptr;
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

UiSystem::UiSystem() : shapes_(std::make_unique<ShapeCache>()) {}

// Textures die with the renderer's context; the renderer may already be gone here.
UiSystem::~UiSystem() = default;

TextRasterizer& UiSystem::text() { return TextRasterizer::shared(); }

void UiSystem::addCanvas(UiCanvas& c) {
    for (auto& h : canvases_)
        if (h.get() == &c) return;
    canvases_.emplace_back(&c);
}

void UiSystem::removeCanvas(UiCanvas& c) {
    std::erase_if(canvases_, [&](const Handle<UiCanvas>& h) { return !h || h.get() == &c; });
}

void UiSystem::rescan(Engine& engine) {
    std::function<void(Object&)> walk = [&](Object& o) {
        if (auto* c = o.getComponent<UiCanvas>(); c && c->created()) addCanvas(*c);
        for (auto& ch : o.children()) walk(*ch);
    };
    for (auto& r : engine.scene().roots()) walk(*r);
    for (auto& r : engine.persistentRoots()) walk(*r);
    scanned_ = true;
}

void UiSystem::sceneLoaded(Engine& engine) { rescan(engine); }

void UiSystem::sceneUnloading(Engine&) {
    // Presses on the old scene's elements end without clicks.
    pointers_.clear();
}

std::vector<UiCanvas*> UiSystem::sortedCanvases() {
    std::erase_if(canvases_, [](const Handle<UiCanvas>& h) { return !h || h->destroyPending(); });
    std::vector<UiCanvas*> out;
    for (auto& h : canvases_)
        if (h->isActiveAndEnabled()) out.push_back(h.get());
    std::stable_sort(out.begin(), out.end(), [](UiCanvas* a, UiCanvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void UiSystem::layoutTree(Object& o) {
    if (auto* r = o.getComponent<UiRect>()) r->syncSelf();
    if (auto* g = o.getComponent<UiGridLayout>(); g && g->enabled) g->layoutChildren();
    for (auto& ch : o.children())
        if (usable(*ch)) layoutTree(*ch);
}

void UiSystem::layout(Engine& engine) {
    if (!scanned_) rescan(engine);
    for (UiCanvas* c : sortedCanvases()) {
        c->place();
        layoutTree(c->object());
    }
}

void UiSystem::beginFrame(Engine& engine) {
    layout(engine);
    processPointers(engine);
}

// ---- pointers ----

Object* UiSystem::hitIn(Object& o, Vec2 pixel) {
    if (!usable(o)) return nullptr;
    // Children draw over their parent, later siblings over earlier ones.
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Object* h = hitIn(**it, pixel)) return h;
    bool target = false;
    for (auto& c : o.components()) {
        if (c->destroyPending() || !c->enabled) continue;
        if (auto* g = dynamic_cast<UiGraphic*>(c.get())) target = target || g->raycastTarget;
        if (dynamic_cast<UiSelectable*>(c.get()) || dynamic_cast<UiDragHandler*>(c.get())) target = true;
    }
    if (!target) return nullptr;
    auto* r = o.getComponent<UiRect>();
    if (!r || o.getComponent<UiCanvas>()) return nullptr;
    return r->worldRect().contains(pixel) ? &o : nullptr;
}

Object* UiSystem::hitTest(Engine& engine, Vec2 pixel) {
    if (!scanned_) rescan(engine);
    auto cs = sortedCanvases();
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
    Object* hit = hitTest(engine, pos);
    if (!hit) return;
    Pointer p;
    p.press = p.last = pos;
    p.pressedObject = Handle<Object>(hit);
    UiSelectable* sel = nearestUp<UiSelectable>(hit, [](UiSelectable& s) { return s.interactable; });
    UiDragHandler* drag = nearestUp<UiDragHandler>(hit, [](UiDragHandler&) { return true; });
    p.selectable = Handle<UiSelectable>(sel);
    p.dragHandler = Handle<UiDragHandler>(drag);
    pointers_[id] = p;
    if (sel) {
        sel->setPressed(true);
        sel->pointerDown(PointerEvent{id, pos, pos, {0, 0}});
    }
}

void UiSystem::pointerMoved(Engine&, int id, Vec2 pos, Vec2 delta) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    p.last = pos;
    PointerEvent e{id, p.press, pos, delta};
    UiDragHandler* drag = p.dragHandler.get();
    UiSelectable* sel = p.selectable.get();
    if (drag && !p.dragging && drag->isActiveAndEnabled() && (!sel || sel->yieldsToDrag()) &&
        glm::length(pos - p.press) >= drag->dragThreshold) {
        p.dragging = true;
        ++drag->dragging_;
        if (sel) {
            sel->setPressed(false);
            sel->pointerCanceled();
            p.selectable.reset();
            sel = nullptr;
        }
        drag->onBeginDrag(e);
    }
    if (p.dragging) {
        if (UiDragHandler* d = p.dragHandler.get(); d && d->isActiveAndEnabled()) d->onDrag(e);
        return;
    }
    if (sel && sel->isActiveAndEnabled()) sel->pointerMove(e);
}

void UiSystem::pointerEnded(Engine& engine, int id, Vec2 pos, bool canceled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer p = it->second;
    pointers_.erase(it);
    PointerEvent e{id, p.press, pos, pos - p.last};
    if (p.dragging) {
        if (UiDragHandler* d = p.dragHandler.get()) {
            d->dragging_ = std::max(0, d->dragging_ - 1);
            if (d->isActiveAndEnabled()) d->onEndDrag(e);
        }
    }
    UiSelectable* sel = p.selectable.get();
    if (!sel) return;
    sel->setPressed(false);
    if (canceled || !sel->isActiveAndEnabled()) {
        sel->pointerCanceled();
        return;
    }
    // Released over the pressed element (or one of its children).
    bool inside = false;
    for (Object* o = hitTest(engine, pos); o; o = o->parent())
        if (o == sel->objectPtr()) {
            inside = true;
            break;
        }
    sel->pointerUp(e, inside);
}

// ---- drawing ----

void UiSystem::drawImage(UiImage& img, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    Quad q{r.min, r.max, c, 0, {0, 0}, {1, 1}, img.objectPtr()};
    if (renderer_ && img.shape != "rect") {
        int w = static_cast<int>(std::lround(r.width())), h = static_cast<int>(std::lround(r.height()));
        q.texture = shapes_->texture(*renderer_, img.shape, w, h, img.cornerRadius * pixelScale, img.ringThickness);
    }
    out.push_back(q);
}

void UiSystem::drawText(UiText& t, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    if (t.text.empty()) return;
    int px = std::max(1, static_cast<int>(std::lround(t.fontSize * pixelScale)));
    int wrapWidth = t.wrap ? std::max(1, static_cast<int>(std::floor(r.width()))) : 0;
    float h, v;
    parseTextAlignment(t.alignment, h, v);
    auto& k = t.cache;
    bool needsUpload = renderer_ && !k.texture && k.width > 0;
    if (!k.valid || needsUpload || k.text != t.text || k.pixelSize != px || k.bold != t.bold ||
        k.wrapWidth != wrapWidth) {
        TextRasterizer::Image img;
        bool ok = TextRasterizer::shared().render(t.text, px, t.bold, wrapWidth, h, img);
        ++textRasterizations_;
        if (renderer_ && ok && img.width > 0) {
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
        k.width = ok ? img.width : 0;
        k.height = ok ? img.height : 0;
        k.valid = true;
    }
    if (k.width <= 0 || k.height <= 0) return;
    // Whole pixels keep the glyphs sharp.
    float x = std::round(r.min.x + (r.width() - static_cast<float>(k.width)) * h);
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
        if (auto* s = o.getComponent<UiSelectable>(); s && s->enabled)
            tint = !s->interactable ? s->disabledColor : s->isPressed() ? s->pressedColor : Color{1, 1, 1, 1};
        Rect2 r{};
        bool haveRect = false;
        float pixelScale = std::abs(o.transform().lossyScale().y);
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<UiGraphic*>(c.get());
            if (!g || !g->enabled || g->destroyPending()) continue;
            Color col = times(g->color, tint);
            if (col.a <= 0) continue;  // invisible: nothing to draw
            if (!haveRect) {
                r = rect->worldRect();
                haveRect = true;
            }
            if (auto* img = dynamic_cast<UiImage*>(g))
                drawImage(*img, r, pixelScale, col, out);
            else if (auto* txt = dynamic_cast<UiText*>(g))
                drawText(*txt, r, pixelScale, col, out);
        }
    }
    for (auto& ch : o.children()) collectDraw(*ch, out);
}

void UiSystem::render(Engine& engine) {
    renderer_ = engine.system<RenderSystem>();
    layout(engine);
    quads_.clear();
    for (UiCanvas* c : sortedCanvases()) collectDraw(c->object(), quads_);
    if (!renderer_) return;
    for (const Quad& q : quads_)
        renderer_->submitOverlay(OverlayQuad{q.min, q.max, q.color, q.texture, q.uvMin, q.uvMax});
}

void UiSystem::releaseTexture(unsigned texture) {
    if (renderer_ && texture) renderer_->destroyTexture(texture);
}

}  // namespace tovrel
