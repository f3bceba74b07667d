#pragma once
#include "engine/math/Math.h"

namespace tovrel {

// An axis-aligned rectangle: min is the bottom-left corner, max the top-right one.
struct Rect2 {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    // Edges included.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const Rect2&) const = default;
};

}  // namespace tovrel
