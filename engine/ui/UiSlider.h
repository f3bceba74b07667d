#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiSelectable.h"

namespace tovrel {

// A horizontal slider from left (0) to right (1). A press jumps the value to the pointer and a drag
// follows it. The fill object's right anchor and the handle object's anchors follow the value.
class UiSlider : public UiSelectable {
    TOVREL_COMPONENT(UiSlider)
public:
    Handle<Object> fillRect;    // its UiRect's anchorMax.x = value
    Handle<Object> handleRect;  // its UiRect's anchors x = value
    Handle<Object> onValueChangedTarget;
    std::string onValueChangedMethod;

    float value() const { return value_; }
    // Clamped to 0..1; listeners run when it changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    void pointerDown(const PointerEvent& e) override;
    void pointerMove(const PointerEvent& e) override;
    bool yieldsToDrag() const override { return false; }
    // Left and Right move the value by this much.
    static constexpr float KEY_STEP = 0.1f;
    bool keyboardAdjust(int direction) override;
    void describe(Describer& d) override;
    void onCreate() override;

private:
    void fromPointer(Vec2 pixel);
    void updateVisuals();
    float value_ = 1;
    std::vector<std::function<void(float)>> listeners_;
};

}  // namespace tovrel
