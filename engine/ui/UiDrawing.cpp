// The UI system's drawing: the canvases as overlay quads, texts and shapes from their caches.
#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Object.h"
#include "engine/ui/ShapeCache.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSelectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "engine/ui/detail/UiTree.h"

namespace tovrel {

using namespace ui_detail;

namespace {
Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void UiSystem::drawImage(UiImage& img, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    // Texture 0 draws a plain rectangle, which is also what is left when there is no renderer to
    // hold a mask.
    Quad q{r.min, r.max, c, 0, {0, 0}, {1, 1}, img.objectPtr()};
    if (const UiShape shape = img.shapeKind(); renderer_ && shape != UiShape::Rect) {
        int w = static_cast<int>(std::lround(r.width())), h = static_cast<int>(std::lround(r.height()));
        // The rectangle is already in pixels but the corner radius is in canvas units: a radius of
        // 16 at a scale of 1.5 asks for 24 pixels.
        q.texture = shapes_->texture(*renderer_, shape, w, h, img.cornerRadius * pixelScale, img.ringThickness);
    }
    out.push_back(q);
}

void UiSystem::drawText(UiText& t, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out) {
    if (t.text.empty()) return;
    // Text is rasterised at its final pixel size rather than stretched: a font size of 24 at a
    // scale of 0.577 gives 13.8, so 14. The minimum of 1 keeps a tiny scale from asking for size
    // 0.
    int px = std::max(1, static_cast<int>(std::lround(t.fontSize * pixelScale)));
    int wrapWidth = t.wrap ? std::max(1, static_cast<int>(std::floor(r.width()))) : 0;
    float h, v;
    parseTextAlignment(t.alignment, h, v);
    auto& k = t.cache;
    // A text rasterised while there was no renderer has a size but no texture, so it has to be
    // rasterised again once a renderer is there.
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
            // A text keeps at most one texture: the same size is overwritten in place, any other
            // size destroys the old texture before making the new one.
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
        // A failed render is kept as a valid entry of size zero. The check below then skips the
        // quad, and the text is not tried again each frame, only once one of the compared values
        // changes.
        k.width = ok ? img.width : 0;
        k.height = ok ? img.height : 0;
        k.valid = true;
    }
    if (k.width <= 0 || k.height <= 0) return;
    // Whole pixels keep the glyphs sharp.
    float x = std::round(r.min.x + (r.width() - static_cast<float>(k.width)) * h);
    // v is the share of the spare height left below the text. In a rectangle 50 high starting at y
    // = 100, a text 21 high with v = 0.5 lands at 114.5, rounded to 115. A text higher than its
    // rectangle has negative spare height and sticks out.
    float y = std::round(r.min.y + (r.height() - static_cast<float>(k.height)) * v);
    out.push_back(Quad{{x, y},
                       {x + static_cast<float>(k.width), y + static_cast<float>(k.height)},
                       c,
                       renderer_ ? k.texture : 0,
                       {0, 0},
                       {1, 1},
                       t.objectPtr()});
}

// Adds an object's quads before those of its children, so children cover their parents and later
// siblings cover earlier ones. An object that is not usable ends the walk for its whole subtree.
// Graphics on the canvas object itself are not drawn.
void UiSystem::collectDraw(Object& o, std::vector<Quad>& out) {
    if (!usable(o)) return;
    auto* rect = o.getComponent<UiRect>();
    if (rect && !o.getComponent<UiCanvas>()) {
        Color tint{1, 1, 1, 1};
        bool lighten = false;
        if (auto* s = o.getComponent<UiSelectable>(); s && s->enabled) {
            // Disabled wins over pressed. The tint multiplies the colours of this object's own
            // graphics only; child objects do not inherit it.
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
                // Each channel moves 18% of the way to white, so 0.5 becomes 0.59. Alpha stays, so
                // a see-through backdrop does not turn more solid.
                col = {col.r + (1 - col.r) * k, col.g + (1 - col.g) * k, col.b + (1 - col.b) * k, col.a};
            }
            if (!haveRect) {
                // Looked up at the first visible graphic and shared by the rest, so an object with
                // nothing to draw skips it.
                r = screenRectOf(*rect);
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
    // Cleared before the early return, so a hidden frame does not keep the quads of the last one
    // drawn.
    quads_.clear();
    // Nothing will be drawn: no layout, no overlay to collect, no text to rasterise.
    if (!RenderSystem::shown(engine)) return;
    // Laid out once a frame: the next frame's input is read against these rectangles.
    layout(engine);
    for (UiCanvas* c : sortedCanvases()) collectDraw(c->object(), quads_);
    // Comes after all the canvases, so the outline lies on top of them.
    drawFocus(quads_);
    if (!renderer_) return;
    for (const Quad& q : quads_)
        renderer_->submitOverlay(OverlayQuad{q.min, q.max, q.color, q.texture, q.uvMin, q.uvMax});
}

}  // namespace tovrel
