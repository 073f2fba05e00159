// Grid placement of the shop's cells.
#include "game/shop/shop_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"

// Arranges the active children of a scroll content as a centred grid. Layout converts the
// content's screen rect to canvas units, asks ColumnsFor how many columns fit, places each child
// from the top left and then sets the content's own height. Nothing is remembered between calls,
// so cells added or hidden and window changes are picked up by the next frame's Update.
int ShopGrid::ColumnsFor(float width) const {
    const float step = cellSize.x + spacing.x;
    if (step <= 0) return 1;
    // n columns need only n - 1 gaps, so one spacing is added to the width before dividing. With
    // the default sizes a width of 1000 gives (1000 - 48 + 24) / 324, about 3.01, so 3 columns.
    return std::max(1, static_cast<int>(std::floor((width - 2 * padding + spacing.x) / step)));
}

void ShopGrid::Layout() {
    sw::Rect rect;
    sw::Vec2 scale{1, 1};
    // Off screen (its tab hidden) there is nothing to fit.
    if (!sw::UI::ScreenRect(gameObject(), rect, &scale) || scale.x <= 0) return;
    int cells = 0;
    for (sw::Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() && child->gameObject()->GetComponent<sw::RectTransform>())
            ++cells;
    // A short list is centred as what it is, not as a row of empty places.
    const int columns = std::max(1, std::min(ColumnsFor(rect.w / scale.x), cells));
    const float gridWidth = columns * cellSize.x + (columns - 1) * spacing.x;
    const float left = (rect.w / scale.x - gridWidth) * 0.5f;
    int n = 0;
    for (sw::Transform* child : transform()->children()) {
        sw::GameObject* go = child->gameObject();
        auto* rt = go->GetComponent<sw::RectTransform>();
        if (!rt || !go->activeSelf()) continue;
        const int col = n % columns, row = n / columns;
        // With anchor and pivot both at the top left, x grows to the right and rows go down as
        // negative y.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = cellSize;
        rt->anchoredPosition = {left + col * (cellSize.x + spacing.x),
                                -(padding + row * (cellSize.y + spacing.y))};
        ++n;
    }
    // Rounds up: 7 cells in 3 columns make 9 / 3 = 3 rows. An empty list has 0 rows and keeps just
    // the two paddings as its height.
    const int rows = (n + columns - 1) / columns;
    if (auto* self = gameObject()->GetComponent<sw::RectTransform>())
        self->sizeDelta.y = 2 * padding + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
}
