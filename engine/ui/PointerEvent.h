#pragma once
#include "engine/math/Math.h"

namespace tovrel {

// A pointer (finger or mouse) as the UI sees it. Pixels, origin bottom left.
struct PointerEvent {
    int fingerId = 0;
    Vec2 pressPosition{0, 0};  // where it went down
    Vec2 position{0, 0};       // where it is now
    Vec2 delta{0, 0};          // since the last frame
};

}  // namespace tovrel
