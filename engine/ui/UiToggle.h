#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiSelectable.h"

namespace tovrel {

// On or off; a click flips it. The graphic object (a check mark) is active while on.
class UiToggle : public UiSelectable {
    TOVREL_COMPONENT(UiToggle)
public:
    Handle<Object> graphic;
    Handle<Object> onValueChangedTarget;
    std::string onValueChangedMethod;

    bool isOn() const { return isOn_; }
    // Listeners run when it changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void addListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    void pointerUp(const PointerEvent&, bool inside) override;
    bool keyboardSubmit() override;
    void describe(Describer& d) override;
    void onCreate() override;

private:
    void updateVisuals();
    bool isOn_ = true;
    std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace tovrel
