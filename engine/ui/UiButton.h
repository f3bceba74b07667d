#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiSelectable.h"

namespace tovrel {

// Fires when a press that began on it is released over it. Listeners run first (in the order
// added), then the described target method, which scene files set.
class UiButton : public UiSelectable {
    TOVREL_COMPONENT(UiButton)
public:
    Handle<Object> onClickTarget;
    std::string onClickMethod;  // "method" or "Type.method"

    // Runs on each click. Code listeners are not copied with the object.
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // As if pressed and released over it (when interactable).
    void click();
    int clickCount() const { return clicks_; }

    void pointerUp(const PointerEvent&, bool inside) override;
    bool keyboardSubmit() override;
    void describe(Describer& d) override;

private:
    std::vector<std::function<void()>> listeners_;
    int clicks_ = 0;
};

}  // namespace tovrel
