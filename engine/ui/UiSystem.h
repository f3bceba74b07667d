#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/Rect2.h"
#include "engine/ui/TextRasterizer.h"

namespace tovrel {

class UiCanvas;
class UiRect;
class UiGraphic;
class UiSelectable;
class UiDragHandler;
class ShapeCache;

// Lays out every canvas, turns this frame's touches into presses, clicks and drags, and draws the
// canvases as overlay quads. Add it after the Input system (it reads the touches in beginFrame)
// and before the render system (its quads are submitted in render() and drawn in that order).
// Presses do not consume touches: the game reads the same touches.
class UiSystem : public EngineSystem {
public:
    // One drawn quad (kept for tests and tools whether or not a renderer is there).
    struct Quad {
        Vec2 min, max;  // pixels, origin bottom left
        Color color;
        unsigned texture = 0;  // 0: plain colour
        Vec2 uvMin{0, 0}, uvMax{1, 1};
        const Object* source = nullptr;
    };

    UiSystem();
    ~UiSystem() override;

    void beginFrame(Engine&) override;
    void render(Engine&) override;
    void sceneLoaded(Engine&) override;
    void sceneUnloading(Engine&) override;

    // The screen size used when there is no Input system (pixels).
    void setScreenSize(Vec2 pixels) { screen_ = pixels; }
    Vec2 fallbackScreenSize() const { return screen_; }

    // Lays out every canvas now.
    void layout(Engine& engine);
    // Processes the Input system's touches now (beginFrame calls it).
    void processPointers(Engine& engine);
    // The topmost element under a pixel that takes presses (graphics with raycastTarget, and
    // objects with a selectable or drag handler); nullptr when none.
    Object* hitTest(Engine& engine, Vec2 pixel);
    bool isPointerOverUi(Engine& engine, Vec2 pixel) { return hitTest(engine, pixel) != nullptr; }

    // Keyboard navigation (canvases with keyboardNavigation): the focused element, or nullptr.
    UiSelectable* focused() const { return focused_.get(); }
    void setFocus(UiSelectable* s);
    // Processes this frame's navigation keys now (beginFrame calls it).
    void processKeys(Engine& engine);
    // Elements the keyboard can reach now: interactable, shown on the screen and not covered by
    // another element, in reading order (rows from the top, then left to right).
    std::vector<UiSelectable*> focusCandidates(Engine& engine);
    // The focus outline's colour and thickness (pixels).
    Color focusColor{0.45f, 0.9f, 1.0f, 1.0f};
    float focusThickness = 4;

    const std::vector<Quad>& lastQuads() const { return quads_; }
    // Layout passes so far (one a frame).
    uint64_t layoutPasses() const { return pass_; }
    // Texts rasterised so far (the cache keeps unchanged texts).
    int textRasterizations() const { return textRasterizations_; }

    // Called by canvases.
    void addCanvas(UiCanvas& c);
    void removeCanvas(UiCanvas& c);
    // Releases a text's texture (called by UiText::onDestroy).
    void releaseTexture(unsigned texture);
    TextRasterizer& text();

private:
    struct Pointer {
        Vec2 press{0, 0};
        Vec2 last{0, 0};
        Handle<Object> pressedObject;
        Handle<UiSelectable> selectable;
        Handle<UiDragHandler> dragHandler;
        bool dragging = false;
    };
    // The active canvases, lowest sortOrder first (kept until something outside this system runs).
    const std::vector<UiCanvas*>& sortedCanvases();
    void layoutTree(Object& o, const Rect2& parentRect, bool entry);
    // The element's screen rectangle: the last layout's while nothing else ran since, else laid out now.
    Rect2 screenRectOf(UiRect& r);
    // Called whenever code outside this system may have run (a handler, a script, a test).
    void stale();
    Object* hitAt(Vec2 pixel);
    Vec2 centreOf(UiSelectable& s);
    std::vector<UiSelectable*> candidates(Engine& engine);
    Pointer* pointer(int id);
    void collectDraw(Object& o, std::vector<Quad>& out);
    void drawText(class UiText& t, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out);
    void drawImage(class UiImage& img, const Rect2& r, float pixelScale, const Color& c, std::vector<Quad>& out);
    Object* hitIn(Object& o, Vec2 pixel);
    void pointerBegan(Engine& engine, int id, Vec2 pos);
    void pointerMoved(Engine& engine, int id, Vec2 pos, Vec2 delta);
    void pointerEnded(Engine& engine, int id, Vec2 pos, bool canceled);
    void rescan(Engine& engine);
    void updateHover(Engine& engine);
    void moveFocus(Engine& engine, Vec2 direction);
    void stepFocus(Engine& engine, int step);
    void drawFocus(std::vector<Quad>& out);
    // Whether a press at the element's centre reaches it (no panel lies over it).
    bool reachable(UiSelectable& selectable);

    std::vector<Handle<UiCanvas>> canvases_;
    std::vector<UiCanvas*> ordered_;
    bool orderFresh_ = false;
    // Layout passes so far; the rectangles laid out in the last one are trusted while laid_ holds.
    uint64_t pass_ = 0;
    bool laid_ = false;
    Vec2 laidScreen_{0};  // the screen size the last pass laid out for
    std::vector<std::pair<int, Pointer>> pointers_;  // a few fingers: a list, no allocation per press
    std::vector<Quad> quads_;
    Handle<UiSelectable> focused_;
    // Earlier focuses, newest last: closing a panel gives the focus back to what opened it.
    std::vector<Handle<UiSelectable>> focusHistory_;
    Handle<UiSelectable> hovered_;
    Vec2 screen_{1920, 1080};
    std::unique_ptr<TextRasterizer> text_;
    std::unique_ptr<ShapeCache> shapes_;
    int textRasterizations_ = 0;
    // A changed text's pixels, the storage kept from one change to the next (a clock's text changes often).
    TextRasterizer::Image textImage_;
    class RenderSystem* renderer_ = nullptr;
    bool scanned_ = false;
};

}  // namespace tovrel
