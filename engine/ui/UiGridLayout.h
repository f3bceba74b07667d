#pragma once
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect2.h"

namespace tovrel {

// Places the object's active children (with a UiRect) in cells of cellSize, row by row from the
// top left, as many columns as fit the rectangle's width (or constraintCount), and aligns the
// whole block in the rectangle ("MiddleCenter" centres it). Canvas units.
class UiGridLayout : public Component {
    TOVREL_COMPONENT(UiGridLayout)
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    std::string childAlignment = "MiddleCenter";  // as UiText alignments
    int constraintCount = 0;                      // fixed columns; 0 fits the width

    // Columns that fit the current rectangle (at least 1).
    int columns() const;
    // Lays the children out now (the UI system does it every frame).
    void layoutChildren();
    // The same two in a known rectangle of this object (the UI system's layout pass).
    int columnsIn(const Rect2& area) const;
    void layoutChildrenIn(const Rect2& area);

    void describe(Describer& d) override;
};

}  // namespace tovrel
