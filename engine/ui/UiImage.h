#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/UiGraphic.h"

namespace tovrel {

enum class UiShape : uint8_t { Rect, Rounded, Circle, Ring, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Unknown };

// The shape a name stands for; Unknown for any other name.
UiShape uiShapeNamed(const std::string& name);

// A coloured shape filling its rectangle: "rect", "rounded" (panel with round corners), "circle",
// "ring", "arrowUp", "arrowDown", "arrowLeft", "arrowRight". Shapes are white masks tinted by colour
// (alpha included) and drawn with smooth edges.
class UiImage : public UiGraphic {
    TOVREL_COMPONENT(UiImage)
public:
    std::string shape = "rect";
    float cornerRadius = 16;      // canvas units, for "rounded"
    float ringThickness = 0.12f;  // fraction of the ring's outer radius

    // The shape `shape` names, read again only after the name changed.
    UiShape shapeKind() const;

    void describe(Describer& d) override;

private:
    mutable std::string parsedName_ = "rect";
    mutable UiShape parsed_ = UiShape::Rect;
};

}  // namespace tovrel
