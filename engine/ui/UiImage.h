#pragma once
#include <string>

#include "engine/ui/UiGraphic.h"

namespace tovrel {

// A coloured shape filling its rectangle: "rect", "rounded" (panel with round corners), "circle",
// "ring", "arrowUp", "arrowDown", "arrowLeft", "arrowRight". Shapes are white masks tinted by colour
// (alpha included) and drawn with smooth edges.
class UiImage : public UiGraphic {
    TOVREL_COMPONENT(UiImage)
public:
    std::string shape = "rect";
    float cornerRadius = 16;      // canvas units, for "rounded"
    float ringThickness = 0.12f;  // fraction of the ring's outer radius

    void describe(Describer& d) override;
};

}  // namespace tovrel
