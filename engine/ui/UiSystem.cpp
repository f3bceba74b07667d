#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Object.h"
#include "engine/ui/ShapeCache.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/detail/UiTree.h"

namespace tovrel {

using namespace ui_detail;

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

void UiSystem::releaseTexture(unsigned texture) {
    // Uses the renderer found by the latest render(); before the first one there is none, and the
    // call does nothing.
    if (renderer_ && texture) renderer_->destroyTexture(texture);
}

}  // namespace tovrel
