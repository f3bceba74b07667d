// The UI system's layout: every canvas's elements placed once a frame, their rectangles kept.
#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGridLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/detail/UiTree.h"

namespace tovrel {

using namespace ui_detail;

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
    if (laid_ && r.laidPass_ == pass_) return r.laidWorld_;
    return r.worldRect();
}

}  // namespace tovrel
