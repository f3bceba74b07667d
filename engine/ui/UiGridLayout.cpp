/*
 * Arranges child rectangles in rows and columns. layoutChildrenIn() counts the cells, sizes the
 * whole block, aligns it in the area, then writes each cell's anchors, size and position,
 * overwriting what those fields held. Inactive children, those about to be destroyed and those
 * without a UiRect take up no cell.
 */
#include "engine/ui/UiGridLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace tovrel {

int UiGridLayout::columns() const {
    if (constraintCount > 0) return constraintCount;
    Rect2 r{};
    if (!objectPtr() || !uiLocalRect(object(), r)) return 1;
    return columnsIn(r);
}

int UiGridLayout::columnsIn(const Rect2& r) const {
    if (constraintCount > 0) return constraintCount;
    float step = cellSize.x + spacing.x;
    if (step <= 0) return 1;
    // The last column needs no spacing after it, hence the added spacing.x: width 320 with cells
    // of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps rounding error from dropping a
    // column that just fits.
    return std::max(1, static_cast<int>(std::floor((r.width() + spacing.x + 0.001f) / step)));
}

namespace {
UiRect* cellOf(Object& child) {
    if (!child.activeSelf() || child.destroyPending()) return nullptr;
    return child.getComponent<UiRect>();
}
}  // namespace

void UiGridLayout::layoutChildren() {
    if (!objectPtr()) return;
    Rect2 area{};
    if (!uiLocalRect(object(), area)) return;
    layoutChildrenIn(area);
}

void UiGridLayout::layoutChildrenIn(const Rect2& area) {
    // Counted first and walked again, so a frame's layout needs no list of cells.
    int n = 0;
    for (auto& ch : object().children())
        if (cellOf(*ch)) ++n;
    if (n == 0) return;
    // Capped at n so that a short single row is aligned by its real width, not by empty columns.
    int cols = std::min(columnsIn(area), n);
    // Rounds up: 7 cells in 3 columns need 3 rows.
    int rows = (n + cols - 1) / cols;
    Vec2 block{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    float h, v;
    parseTextAlignment(childAlignment, h, v);
    // Offsets from the area's left and top edges.
    float startX = (area.width() - block.x) * h;
    float startY = (area.height() - block.y) * (1 - v);
    int i = 0;
    for (auto& ch : object().children()) {
        UiRect* cell = cellOf(*ch);
        if (!cell) continue;
        UiRect& c = *cell;
        int col = i % cols, row = i / cols;
        float left = startX + col * (cellSize.x + spacing.x);
        float top = startY + row * (cellSize.y + spacing.y);
        c.anchorMin = c.anchorMax = {0, 1};
        c.sizeDelta = cellSize;
        // Measured from the area's top left corner with y pointing up, so going down is negative.
        // A 100x100 cell at left 0, top 0 with a centred pivot gets (50, -50).
        c.anchoredPosition = {left + c.pivot.x * cellSize.x, -top - (1 - c.pivot.y) * cellSize.y};
        c.applyAnchoredPositionIn(area);
        ++i;
    }
}

void UiGridLayout::describe(Describer& d) {
    d.field("cellSize", cellSize);
    d.field("spacing", spacing);
    d.field("childAlignment", childAlignment);
    d.field("constraintCount", constraintCount, range(0, 1000));
}

}  // namespace tovrel
