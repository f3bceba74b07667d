/*
 * Turns the window size into the scale and transform that put a canvas on the screen. The screen
 * size feeds a cached scale factor; that factor gives both the canvas's size in its own units and,
 * in place(), the object's scale. Elements below the canvas depend on that transform, so place()
 * must run again after the screen or the scaling fields change. Creation and destruction add the
 * canvas to the UI system and take it out.
 */
#include "engine/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Object.h"
#include "engine/ui/UiSystem.h"

namespace tovrel {

namespace {
// The narrowest window the overlays were laid out for: 4:3.
constexpr float kNarrowestHeightPerWidth = 3.0f / 4.0f;
}  // namespace

// The first source with an answer wins. The renderer is asked only where there is no UI system,
// whose fallback is taken as it is.
Vec2 UiCanvas::screenSize(const Engine& engine) {
    if (const Input* in = engine.system<Input>(); in && in->screenWidth() > 0 && in->screenHeight() > 0)
        return {static_cast<float>(in->screenWidth()), static_cast<float>(in->screenHeight())};
    if (const UiSystem* ui = engine.system<UiSystem>()) return ui->fallbackScreenSize();
    if (const RenderSystem* r = engine.system<RenderSystem>(); r && r->viewportWidth() > 0)
        return {static_cast<float>(r->viewportWidth()), static_cast<float>(r->viewportHeight())};
    return {1920, 1080};
}

float UiCanvas::scaleFactor() const {
    if (!scaleWithScreen || !objectPtr()) return 1;
    Vec2 screen = screenSize(engine());
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // A NaN would spread into the scale and never equal the cached value, so a match that is not
    // finite counts as an even blend.
    float m = std::isfinite(matchWidthOrHeight) ? clamp01(matchWidthOrHeight) : 0.5f;
    if (screen == factorScreen_ && referenceResolution == factorReference_ && m == factorMatch_) return factor_;
    // A window narrower than 4:3 (a square one, a phone held upright) scales as a 4:3 one of its
    // width would: matching more of its height would make the canvas narrower than a row of buttons.
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(std::min(screen.y, screen.x * kNarrowestHeightPerWidth) / referenceResolution.y);
    factorScreen_ = screen;
    factorReference_ = referenceResolution;
    factorMatch_ = m;
    // With a 1920x1080 reference, a 960x1080 window and m = 0.5, the height counts as 720: lw is
    // -1, lh about -0.585, and the factor 2^-0.792, about 0.577.
    factor_ = std::exp2(lw + (lh - lw) * m);
    return factor_;
}

Vec2 UiCanvas::size() const {
    if (!objectPtr()) return referenceResolution;
    return screenSize(engine()) / scaleFactor();
}

Rect2 UiCanvas::localRect() const {
    Vec2 s = size();
    return {-s * 0.5f, s * 0.5f};
}

void UiCanvas::place() {
    Vec2 screen = screenSize(engine());
    float s = scaleFactor();
    Transform& t = transform();
    t.setPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
    t.setRotation(Quat(1, 0, 0, 0));
    Vec3 parentScale = object().parent() ? object().parent()->transform().lossyScale() : Vec3(1);
    // Dividing by the parent's scale cancels it, so a nested canvas still ends up at s pixels per
    // unit. A zero parent scale is taken as 1 to avoid dividing by it.
    t.localScale = {s / (parentScale.x != 0 ? parentScale.x : 1), s / (parentScale.y != 0 ? parentScale.y : 1), 1};
}

void UiCanvas::describe(Describer& d) {
    d.field("referenceResolution", referenceResolution);
    d.field("matchWidthOrHeight", matchWidthOrHeight, range(0, 1));
    d.field("scaleWithScreen", scaleWithScreen);
    d.field("sortOrder", sortOrder);
    d.field("keyboardNavigation", keyboardNavigation);
}

void UiCanvas::onCreate() {
    place();
    if (UiSystem* ui = engine().system<UiSystem>()) ui->addCanvas(*this);
}

void UiCanvas::onDestroy() {
    if (UiSystem* ui = engine().system<UiSystem>()) ui->removeCanvas(*this);
}

}  // namespace tovrel
