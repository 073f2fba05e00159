// Template choice, ValidateLevel's derivation and the spawned board state.
#include "game/gameplay/rules/level_model.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sw::rules {

std::string TemplatePath(int templateNumber) {
    return "Levels/Level" + std::to_string(templateNumber);
}

BoardLayout DeriveBoard(const std::vector<Vec2>& obstacleCells, const std::vector<Vec2>& pickupCells,
                        Vec3 avatarLocal) {
    BoardLayout out;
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
    for (Vec2 c : pickupCells) widen(c);
    out.sizeBoard = Vec2(static_cast<float>(maxX + 1), static_cast<float>(maxY + 1));
    out.playerPos = Vec2(avatarLocal.x, avatarLocal.z);
    if (out.sizeBoard.x >= 1) {
        // Exact, unlike SameCell: only an obstacle on a whole cell of the board blocks it.
        // A grid of flags keeps large boards linear, with less code than a set.
        const int rows = maxY + 1;
        std::vector<std::uint8_t> blocked(static_cast<size_t>(maxX + 1) * static_cast<size_t>(rows), 0);
        for (Vec2 b : out.posBoard) {
            const int x = static_cast<int>(b.x), y = static_cast<int>(b.y);
            if (b.x >= 0 && b.y >= 0 && b.x <= static_cast<float>(maxX) && b.y <= static_cast<float>(maxY) &&
                static_cast<float>(x) == b.x && static_cast<float>(y) == b.y)
                blocked[static_cast<size_t>(x) * static_cast<size_t>(rows) + static_cast<size_t>(y)] = 1;
        }
        for (int x = 0; x < maxX + 1; ++x) {
            for (int y = 0; y < rows; ++y) {
                if (!blocked[static_cast<size_t>(x) * static_cast<size_t>(rows) + static_cast<size_t>(y)])
                    out.posRoad.emplace_back(static_cast<float>(x), static_cast<float>(y));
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
    s.IndexTiles();
    for (const PickupCell& p : pickups) {
        int i = s.FindTile(p.pos);
        if (i < 0) continue;
        s.tiles[static_cast<size_t>(i)].addStack = p.stack;
        s.tiles[static_cast<size_t>(i)].hasPickupObj = true;
    }
    s.numberCondition = static_cast<int>(s.tiles.size()) - 1;
    return s;
}

}  // namespace sw::rules
