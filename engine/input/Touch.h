#pragma once
#include "engine/math/Math.h"

namespace tovrel {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger (or the mouse) in this frame. Positions are pixels, origin bottom left, y up.
struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};
    Vec2 deltaPosition{0, 0};  // pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

const char* touchPhaseName(TouchPhase phase);

}  // namespace tovrel
