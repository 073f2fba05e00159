// A level as its author's markers: the walls, the pick-ups, the avatar's cell
// and its starting stack. The level tool's generator builds its templates from
// an outline, and the web archive ships each level as one (a few dozen bytes
// where the template's JSON takes thousands): both make the template here, the
// fields ValidateLevel derives included.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"

namespace sw::outline {

struct Cell {
    int x = 0, y = 0;
};

struct Pickup {
    Cell cell;
    int stack = 1;
};

struct LevelOutline {
    std::string name;  // the template root's name ("Level12")
    int startStack = 1;
    Cell player;                  // the avatar's cell
    std::vector<Cell> walls;      // one obstacle each, in this order
    std::vector<Pickup> pickups;  // in this order
};

// The level template: groups "Obstacles" (Wall_X_Y) and "Pickups" (Pick_X_Y),
// the avatar, and a LevelData with every derived field filled in. Discarded
// when the name is not UTF-8.
Json LevelTemplate(const LevelOutline& level);

// The packed form, little-endian: "SWL1", u8 name length, the name, varint
// startStack, u8 x and y of the avatar, u8 w and h of the walls' rectangle,
// w*h bits (cell x*h+y, low bit first) set on walls, u8 pick-up count, then
// u8 x, u8 y and varint stack per pick-up. A varint is unsigned LEB128.
// Walls come out column by column (x outer, y inner), so a level packs only
// when its walls are listed so; scripts/pack_web_assets.py writes the form.
inline constexpr std::string_view kPackedLevelExtension = ".swl";

// The template of a packed level. False with `field` naming what is wrong
// ("pickups[2].stack") and `message` saying how; `out` is left alone then.
bool UnpackLevel(std::string_view bytes, Json& out, std::string& field, std::string& message);

}  // namespace sw::outline
