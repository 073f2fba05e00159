// Boards drawn as text for the solver's tests: '.' a tile, 'A' the avatar's
// tile, '1'..'9' a pick-up, anything else no tile. Line r is row y = r.
#pragma once
#include <string>
#include <vector>

#include "game/gameplay/rules/level_model.h"

namespace sw::testboards {

inline rules::BoardState TextBoard(const std::vector<std::string>& rows, int startStack) {
    std::vector<Vec2> cells;
    std::vector<rules::PickupCell> pickups;
    Vec2 start;
    for (size_t x = 0; x < 16; ++x) {
        for (size_t y = 0; y < rows.size(); ++y) {
            if (x >= rows[y].size()) continue;
            char c = rows[y][x];
            Vec2 cell(static_cast<float>(x), static_cast<float>(y));
            if (c != '.' && c != 'A' && !(c >= '1' && c <= '9')) continue;
            cells.push_back(cell);
            if (c == 'A') start = cell;
            if (c >= '1' && c <= '9') pickups.push_back({cell, c - '0'});
        }
    }
    return rules::SpawnState(cells, pickups, start, startStack);
}

}  // namespace sw::testboards
