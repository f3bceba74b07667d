/*
 * Handles the parts of a text element that need no drawing: turning alignment names into
 * fractions, measuring the unwrapped text through the shared rasteriser, and listing its fields.
 * The drawn form sits in the cache, and its texture goes back to the UI system when the component
 * is destroyed.
 */
#include "engine/ui/UiText.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiSystem.h"

namespace tovrel {

bool parseTextAlignment(const std::string& name, float& h, float& v) {
    h = 0.5f;
    v = 0.5f;
    static const struct {
        const char* name;
        float h, v;
    } kTable[] = {{"UpperLeft", 0, 1},     {"UpperCenter", 0.5f, 1},     {"UpperRight", 1, 1},
                  {"MiddleLeft", 0, 0.5f}, {"MiddleCenter", 0.5f, 0.5f}, {"MiddleRight", 1, 0.5f},
                  {"LowerLeft", 0, 0},     {"LowerCenter", 0.5f, 0},     {"LowerRight", 1, 0}};
    // Names match exactly, case included: "upperleft" returns false and leaves both outputs at
    // 0.5.
    for (auto& e : kTable)
        if (name == e.name) {
            h = e.h;
            v = e.v;
            return true;
        }
    return false;
}

Vec2 UiText::preferredSize() const {
    // Halves round away from zero, so 35.5 is measured at 36 pixels; 0.4 rounds to 0 and is raised
    // to 1 below.
    int px = static_cast<int>(std::lround(fontSize));
    return TextRasterizer::shared().measure(text, px > 0 ? px : 1, bold);
}

void UiText::describe(Describer& d) {
    d.field("text", text);
    d.field("color", color);
    d.field("fontSize", fontSize, range(1, 400));
    d.field("alignment", alignment);
    d.field("bold", bold);
    d.field("wrap", wrap);
    d.field("raycastTarget", raycastTarget);
}

void UiText::onDestroy() {
    if (cache.texture)
        if (UiSystem* ui = engine().system<UiSystem>()) ui->releaseTexture(cache.texture);
    // Resetting the cache also forgets the texture id, so a second call has nothing to release.
    cache = Cache{};
}

}  // namespace tovrel
