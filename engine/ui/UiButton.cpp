/*
 * Turns a pointer release over the button, a keyboard submit or a described method call into
 * click(), which alone checks whether the button may fire.
 */
#include "engine/ui/UiButton.h"

#include "engine/scene/Object.h"

namespace tovrel {

void UiButton::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Counted before the listeners run, so clickCount() already includes this click inside them.
    ++clicks_;
    // Copy: a listener may add or clear listeners.
    auto fns = listeners_;
    for (auto& fn : fns) fn();
    if (!onClickMethod.empty()) callTarget(onClickTarget, onClickMethod, ("Button " + object().name).c_str());
}

void UiButton::pointerUp(const PointerEvent&, bool inside) {
    if (inside) click();
}

bool UiButton::keyboardSubmit() {
    click();
    return true;
}

void UiButton::describe(Describer& d) {
    d.field("interactable", interactable);
    d.field("pressedColor", pressedColor);
    d.field("disabledColor", disabledColor);
    d.field("onClickTarget", onClickTarget);
    d.field("onClickMethod", onClickMethod);
    d.method("click", this, &UiButton::click);
}

}  // namespace tovrel
