#include "engine/ui/UiImage.h"

namespace tovrel {

void UiImage::describe(Describer& d) {
    d.field("color", color);
    d.field("shape", shape);
    d.field("cornerRadius", cornerRadius, range(0, 10000));
    d.field("ringThickness", ringThickness, range(0.01, 1));
    d.field("raycastTarget", raycastTarget);
}

}  // namespace tovrel
