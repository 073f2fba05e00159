// Lays the shop's cells out in a grid inside a scroll view's content: as many
// columns of cellSize as the content's width holds (at least one), the grid
// centred, rows from the top, and the content made as tall as the rows, so the
// same list fits a phone in portrait and a wide window.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class ShopGrid : public sw::Behaviour {
    SW_COMPONENT(ShopGrid)
public:
    sw::Vec2 cellSize{300, 380};  // canvas units
    sw::Vec2 spacing{24, 24};
    float padding = 24;  // above the first row and below the last

    // Columns that fit a content `width` canvas units wide.
    int ColumnsFor(float width) const;
    // Places the active children now; Update does it every frame.
    void Layout();
    void Update() override { Layout(); }
};
