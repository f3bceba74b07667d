/*
 * Maps shape names to UiShape values and lets an image keep the result, so the string table is
 * searched only after its shape name changes. Matching is exact, including case.
 */
#include "engine/ui/UiImage.h"

namespace tovrel {

UiShape uiShapeNamed(const std::string& name) {
    static const struct {
        const char* name;
        UiShape shape;
    } kNames[] = {{"rect", UiShape::Rect},          {"rounded", UiShape::Rounded},     {"circle", UiShape::Circle},
                  {"ring", UiShape::Ring},          {"arrowUp", UiShape::ArrowUp},     {"arrowDown", UiShape::ArrowDown},
                  {"arrowLeft", UiShape::ArrowLeft}, {"arrowRight", UiShape::ArrowRight}};
    for (const auto& n : kNames)
        if (name == n.name) return n.shape;
    return UiShape::Unknown;
}

UiShape UiImage::shapeKind() const {
    // Comparing names catches direct writes to the public field. The initial pair, "rect" and
    // Rect, already agrees, so a default image needs no lookup.
    if (shape != parsedName_) {
        parsed_ = uiShapeNamed(shape);
        parsedName_ = shape;
    }
    return parsed_;
}

void UiImage::describe(Describer& d) {
    d.field("color", color);
    d.field("shape", shape);
    d.field("cornerRadius", cornerRadius, range(0, 10000));
    d.field("ringThickness", ringThickness, range(0.01, 1));
    d.field("raycastTarget", raycastTarget);
}

}  // namespace tovrel
