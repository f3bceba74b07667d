/*
 * Keeps an on/off state and mirrors it in the active flag of the graphic object. Clicks and
 * keyboard submits go through setIsOn, which stores the state, updates the graphic, calls the
 * listeners and last the named target method; setIsOnWithoutNotify stops after the graphic.
 */
#include "engine/ui/UiToggle.h"

#include "engine/scene/Object.h"

namespace tovrel {

void UiToggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    updateVisuals();
}

void UiToggle::setIsOn(bool on) {
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    // A copy is walked because a listener may add or remove listeners, which would invalidate the
    // loop's iterators.
    auto fns = listeners_;
    // The state is read afresh for each call, so if one listener flips the toggle, the later ones
    // receive the newer value.
    for (auto& fn : fns) fn(isOn_);
    if (!onValueChangedMethod.empty() && objectPtr())
        callTarget(onValueChangedTarget, onValueChangedMethod, ("Toggle " + object().name).c_str());
}

void UiToggle::updateVisuals() {
    if (Object* g = graphic.get()) g->setActive(isOn_);
}

void UiToggle::pointerUp(const PointerEvent&, bool inside) {
    if (inside && interactable) setIsOn(!isOn_);
}

bool UiToggle::keyboardSubmit() {
    if (interactable) setIsOn(!isOn_);
    return true;
}

void UiToggle::describe(Describer& d) {
    d.field("interactable", interactable);
    d.field("pressedColor", pressedColor);
    d.field("disabledColor", disabledColor);
    d.field("isOn", isOn_);
    d.field("graphic", graphic);
    d.field("onValueChangedTarget", onValueChangedTarget);
    d.field("onValueChangedMethod", onValueChangedMethod);
}

// The isOn field is bound without going through a setter, so the graphic is brought into line
// here.
void UiToggle::onCreate() { updateVisuals(); }

}  // namespace tovrel
