#pragma once
#include <functional>

#include "engine/scene/Component.h"
#include "engine/ui/PointerEvent.h"

namespace tovrel {

// Receives the drags of pointers pressed on its object or below it (a press on a child button is
// taken over once the pointer has moved dragThreshold pixels; that button then does not click).
// Derive and override the hooks, or set the callbacks.
class UiDragHandler : public Component {
    TOVREL_COMPONENT(UiDragHandler)
public:
    float dragThreshold = 10;  // pixels

    std::function<void(const PointerEvent&)> beginDragCallback;
    std::function<void(const PointerEvent&)> dragCallback;
    std::function<void(const PointerEvent&)> endDragCallback;

    virtual void onBeginDrag(const PointerEvent& e) {
        if (beginDragCallback) beginDragCallback(e);
    }
    virtual void onDrag(const PointerEvent& e) {
        if (dragCallback) dragCallback(e);
    }
    virtual void onEndDrag(const PointerEvent& e) {
        if (endDragCallback) endDragCallback(e);
    }

    bool isDragging() const { return dragging_ > 0; }

    void describe(Describer& d) override;

private:
    friend class UiSystem;
    int dragging_ = 0;  // pointers dragging it
};

}  // namespace tovrel
