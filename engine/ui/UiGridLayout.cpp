#include "engine/ui/UiGridLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace tovrel {

int UiGridLayout::columns() const {
    if (constraintCount > 0) return constraintCount;
    Rect2 r{};
    if (!objectPtr() || !uiLocalRect(object(), r)) return 1;
    float step = cellSize.x + spacing.x;
    if (step <= 0) return 1;
    return std::max(1, static_cast<int>(std::floor((r.width() + spacing.x + 0.001f) / step)));
}

void UiGridLayout::layoutChildren() {
    if (!objectPtr()) return;
    Rect2 area{};
    if (!uiLocalRect(object(), area)) return;
    std::vector<UiRect*> cells;
    for (auto& ch : object().children())
        if (ch->activeSelf() && !ch->destroyPending())
            if (auto* r = ch->getComponent<UiRect>()) cells.push_back(r);
    if (cells.empty()) return;
    int n = static_cast<int>(cells.size());
    int cols = std::min(columns(), n);
    int rows = (n + cols - 1) / cols;
    Vec2 block{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    float h, v;
    parseTextAlignment(childAlignment, h, v);
    // Offsets from the area's left and top edges.
    float startX = (area.width() - block.x) * h;
    float startY = (area.height() - block.y) * (1 - v);
    for (int i = 0; i < n; ++i) {
        UiRect& c = *cells[static_cast<size_t>(i)];
        int col = i % cols, row = i / cols;
        float left = startX + col * (cellSize.x + spacing.x);
        float top = startY + row * (cellSize.y + spacing.y);
        c.anchorMin = c.anchorMax = {0, 1};
        c.sizeDelta = cellSize;
        c.anchoredPosition = {left + c.pivot.x * cellSize.x, -top - (1 - c.pivot.y) * cellSize.y};
        c.applyAnchoredPosition();
    }
}

void UiGridLayout::describe(Describer& d) {
    d.field("cellSize", cellSize);
    d.field("spacing", spacing);
    d.field("childAlignment", childAlignment);
    d.field("constraintCount", constraintCount, range(0, 1000));
}

}  // namespace tovrel
