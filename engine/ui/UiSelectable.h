#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvent.h"

namespace tovrel {

// Something a pointer can press: buttons, sliders, toggles. The UI system finds the one on the
// pressed graphic or its nearest parent, and calls these.
class UiSelectable : public Component {
public:
    bool interactable = true;
    // Multiplies the colour of the graphic on the same object while pressed / not interactable.
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool isPressed() const { return pressed_; }
    // Under the mouse pointer / holding the keyboard focus (set by the UI system).
    bool isHovered() const { return hovered_; }
    bool isFocused() const { return focused_; }

    // Keys on the focused element: Enter or Space, and Left or Right (-1, +1). True when the
    // element used the key.
    virtual bool keyboardSubmit() { return false; }
    virtual bool keyboardAdjust(int /*direction*/) { return false; }

    virtual void pointerDown(const PointerEvent&) {}
    virtual void pointerMove(const PointerEvent&) {}
    // `inside`: released over this element.
    virtual void pointerUp(const PointerEvent&, bool /*inside*/) {}
    // A drag took the pointer over; the press ends without a click.
    virtual void pointerCanceled() {}
    // Whether a drag handler above may take this press over once the pointer moves far enough.
    virtual bool yieldsToDrag() const { return true; }

    // Calls the method named `method` on the first component of `target` that has it. "Type.name"
    // picks the component type. Logs one line when nothing answers. False without a target.
    static bool callTarget(const Handle<Object>& target, const std::string& method, const char* who);

protected:
    friend class UiSystem;
    void setPressed(bool p) { pressed_ = p; }
    bool pressed_ = false;
    bool hovered_ = false;
    bool focused_ = false;
};

}  // namespace tovrel
