#pragma once
#include <string>

#include "engine/ui/UiGraphic.h"

namespace tovrel {

// A text in DejaVu Sans (regular or bold), drawn crisp at the screen's pixel size. The text is
// rasterised only when its string, size, weight or wrap width changes.
class UiText : public UiGraphic {
    TOVREL_COMPONENT(UiText)
public:
    std::string text;
    float fontSize = 36;  // canvas units
    // "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
    // "LowerLeft", "LowerCenter", "LowerRight".
    std::string alignment = "MiddleCenter";
    bool bold = false;
    // Breaks lines at the rectangle's width; otherwise only at "\n".
    bool wrap = true;

    // The text's size without wrapping, canvas units (measured headless too).
    Vec2 preferredSize() const;

    void describe(Describer& d) override;
    void onDestroy() override;

    // Drawn form, kept by the UI system.
    struct Cache {
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        int wrapWidth = 0;
        unsigned texture = 0;
        int width = 0, height = 0;  // pixels
        bool valid = false;
    } cache;
};

// Horizontal (0, 0.5, 1) and vertical (0 bottom, 0.5, 1 top) placement of an alignment name;
// false for an unknown name (which reads as the centre).
bool parseTextAlignment(const std::string& name, float& horizontal, float& vertical);

}  // namespace tovrel
