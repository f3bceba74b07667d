/*
 * Keeps a value from 0 to 1 and moves the fill and handle anchors with it. Pointer presses, drags
 * and key steps end in setValue, which stores, updates the visuals and then notifies; onCreate
 * uses the silent setter.
 */
#include "engine/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.h"
#include "engine/ui/UiRect.h"

namespace tovrel {

void UiSlider::setValueWithoutNotify(float v) {
    // NaN would pass through clamp into the anchors, so non-finite input becomes 0.
    value_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    updateVisuals();
}

void UiSlider::setValue(float v) {
    float before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: setting 1.2 on a full slider notifies nobody.
    if (value_ == before) return;
    // Copy: a listener may add or clear listeners during the loop.
    auto fns = listeners_;
    for (auto& fn : fns) fn(value_);
    if (!onValueChangedMethod.empty() && objectPtr())
        callTarget(onValueChangedTarget, onValueChangedMethod, ("Slider " + object().name).c_str());
}

void UiSlider::updateVisuals() {
    if (Object* f = fillRect.get())
        if (auto* r = f->getComponent<UiRect>()) r->anchorMax.x = value_;
    if (Object* h = handleRect.get())
        if (auto* r = h->getComponent<UiRect>()) r->anchorMin.x = r->anchorMax.x = value_;
}

void UiSlider::fromPointer(Vec2 pixel) {
    auto* r = object().getComponent<UiRect>();
    if (!r) return;
    Rect2 w = r->worldRect();
    if (w.width() <= 0) return;
    setValue((pixel.x - w.min.x) / w.width());
}

void UiSlider::pointerDown(const PointerEvent& e) { fromPointer(e.position); }
void UiSlider::pointerMove(const PointerEvent& e) { fromPointer(e.position); }

// A slider that is not interactable still claims the key, which keeps the focus from moving on.
// From 0.34, one step right gives round(3.4 + 1) = 4 steps, so 0.4.
bool UiSlider::keyboardAdjust(int direction) {
    if (!interactable) return true;
    // Whole steps, so ten presses from empty reach full exactly.
    setValue(std::round(value_ / KEY_STEP + static_cast<float>(direction)) * KEY_STEP);
    return true;
}

void UiSlider::describe(Describer& d) {
    d.field("interactable", interactable);
    d.field("pressedColor", pressedColor);
    d.field("disabledColor", disabledColor);
    d.field("value", value_, range(0, 1));
    d.field("fillRect", fillRect);
    d.field("handleRect", handleRect);
    d.field("onValueChangedTarget", onValueChangedTarget);
    d.field("onValueChangedMethod", onValueChangedMethod);
}

void UiSlider::onCreate() { setValueWithoutNotify(value_); }

}  // namespace tovrel
