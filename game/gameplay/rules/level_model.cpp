// Template choice, ValidateLevel's derivation and the spawned board state.
#include "game/gameplay/rules/level_model.h"

#include <set>
#include <utility>

namespace sw::rules {

std::string TemplatePath(int templateNumber) {
    return "Levels/Level" + std::to_string(templateNumber);
}

BoardLayout DeriveBoard(const std::vector<Vec2>& obstacleCells, const std::vector<Vec2>& pickupCells,
                        Vec3 avatarLocal) {
    BoardLayout out;
    // Starting from 0 means a template with no markers still gives a board of one cell.
    int maxX = 0, maxY = 0;
    auto widen = [&](Vec2 c) {
        // Compared as floats, kept truncated toward zero: 2.7 counts as column 2.
        if (c.x > static_cast<float>(maxX)) maxX = static_cast<int>(c.x);
        if (c.y > static_cast<float>(maxY)) maxY = static_cast<int>(c.y);
    };
    for (Vec2 c : obstacleCells) {
        out.posBoard.push_back(c);
        widen(c);
    }
    // Pick-ups widen the board but are not added to posBoard, so their cells remain walkable.
    for (Vec2 c : pickupCells) widen(c);
    // Coordinates count from 0, so a highest column of 4 makes a width of 5.
    out.sizeBoard = Vec2(static_cast<float>(maxX + 1), static_cast<float>(maxY + 1));
    // The avatar's z is the board's y; neither value is rounded.
    out.playerPos = Vec2(avatarLocal.x, avatarLocal.z);
    if (out.sizeBoard.x >= 1) {
        // Exact, unlike SameCell; a set keeps large boards linear.
        std::set<std::pair<float, float>> blocked;
        // Only obstacles at whole coordinates block a cell: one at (2.5, 1) widens the board to
        // column 2 but leaves (2, 1) walkable.
        for (Vec2 b : out.posBoard) blocked.emplace(b.x, b.y);
        for (int x = 0; x < maxX + 1; ++x) {
            for (int y = 0; y < maxY + 1; ++y) {
                Vec2 cell(static_cast<float>(x), static_cast<float>(y));
                if (!blocked.count({cell.x, cell.y})) out.posRoad.push_back(cell);
            }
        }
    }
    return out;
}

BoardState SpawnState(const std::vector<Vec2>& posRoad, const std::vector<PickupCell>& pickups,
                      Vec2 playerPos, int startStack) {
    BoardState s;
    s.stack = startStack;
    s.currentPos = playerPos;
    s.tiles.reserve(posRoad.size());
    for (Vec2 c : posRoad) {
        TileState t;
        t.posTile = c;
        t.isFill = SameCell(c, playerPos);
        s.tiles.push_back(t);
    }
    // Has to come after the tiles are in place and before the look-ups below; the later writes
    // change no position, so the index stays valid.
    s.IndexTiles();
    for (const PickupCell& p : pickups) {
        int i = s.FindTile(p.pos);
        // A pick-up on a cell without a tile, such as an obstacle's, is dropped.
        if (i < 0) continue;
        s.tiles[static_cast<size_t>(i)].addStack = p.stack;
        s.tiles[static_cast<size_t>(i)].hasPickupObj = true;
    }
    // The avatar's starting tile counts as filled: 12 tiles leave 11, and MovePlayer takes off one
    // per fill.
    s.numberCondition = static_cast<int>(s.tiles.size()) - 1;
    return s;
}

}  // namespace sw::rules
