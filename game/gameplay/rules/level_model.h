// The level model without the engine: which template a level plays, what
// ValidateLevel derives from a template's markers, and the board state a
// freshly spawned level starts from. LevelData::ValidateLevel and the board
// controller call these; so do the level tool and the solver.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/gameplay/rules/board_rules.h"

namespace sw::rules {

inline constexpr int kTemplateCount = 75;      // templates 0..74 exist
inline constexpr int kRandomTemplateMin = 5;   // from level 75 on: 5 (inclusive) ..
inline constexpr int kRandomTemplateMax = 74;  // .. 74 (exclusive)

// The template number for level n: n below 75, else one draw from [5, 74) by
// range(minInclusive, maxExclusive), e.g. the engine's Random.Range.
template <class IntRange>
int TemplateNumber(int level, IntRange&& range) {
    if (level < kTemplateCount) return level;
    return range(kRandomTemplateMin, kRandomTemplateMax);
}
// "Levels/Level" followed by the number, no leading zeros.
std::string TemplatePath(int templateNumber);

// What ValidateLevel writes besides the component lists (obtances, squareAdds,
// player, which stay references to the template's objects).
struct BoardLayout {
    Vec2 sizeBoard;
    std::vector<Vec2> posBoard;  // one per obstacle, in marker order
    std::vector<Vec2> posRoad;   // walkable cells, x outer, y inner, ascending
    Vec2 playerPos;
};

// obstacleCells: posObtance of each Obtance in hierarchy order; pickupCells: pos
// of each SquareAdd in hierarchy order; avatarLocal: the avatar's local position.
// Only obstacles and pick-ups widen the board; negative components never do.
BoardLayout DeriveBoard(const std::vector<Vec2>& obstacleCells, const std::vector<Vec2>& pickupCells,
                        Vec3 avatarLocal);

struct PickupCell {
    Vec2 pos;
    int stack = 0;
};

// The board right after a spawn: one tile per posRoad cell, the avatar's tile
// filled, each pick-up attached to the first tile on its cell (a later pick-up
// on the same cell replaces an earlier one), numberCondition = tiles - 1.
// The tile index is built.
BoardState SpawnState(const std::vector<Vec2>& posRoad, const std::vector<PickupCell>& pickups,
                      Vec2 playerPos, int startStack);

}  // namespace sw::rules
