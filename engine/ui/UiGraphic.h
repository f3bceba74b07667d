#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace tovrel {

// What draws on a canvas (text, image). A graphic with raycastTarget takes presses for itself and
// its parents' buttons, sliders, toggles and drag handlers.
class UiGraphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
};

}  // namespace tovrel
