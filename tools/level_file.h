// Level template files (assets/Levels/LevelN.json): reading the markers of the
// active hierarchy, refusing bad input with a message that names the file, the
// object and the field, writing the seven derived fields back, and the atomic
// rewrite that validate relies on.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/io/file_ops.h"
#include "engine/io/json.h"
#include "engine/io/json_depth.h"
#include "engine/io/paths.h"
#include "game/gameplay/rules/level_model.h"

namespace sw::tools {

using Json = sw::Json;

struct ObstacleMarker {
    std::string path;  // reference path from the level root ("Obstacles/Wall_2_0")
    Vec2 cell;
    Json rawCell;  // posObtance as written, so posBoard keeps the author's numbers
};

struct PickupMarker {
    std::string path;
    Vec2 pos;
    int stack = 0;
    int cubeCount = 0;  // entries of its cubes list
};

// One level template, read and checked. `doc` is the file as parsed (member
// order kept); the rest is what the active hierarchy holds.
struct LevelFile {
    std::string file;
    Json doc;
    std::string rootName;
    std::vector<ObstacleMarker> obstacles;  // hierarchy order
    std::vector<PickupMarker> pickups;      // hierarchy order
    std::string playerPath;
    Vec3 playerLocal;
    Json rawPlayerPos;  // [x, z] of the avatar's position as written
    int startStack = 0;
    rules::BoardLayout layout;  // derived from the markers

    std::vector<rules::PickupCell> PickupCells() const;
    // The board right after a spawn of this level.
    rules::BoardState Spawn() const;
    // The seven derived fields as they would be written.
    Json DerivedFields() const;
    // True when the stored fields equal DerivedFields().
    bool DerivedFieldsCurrent() const;
};

// Reads nested templates ("Templates/SquareAdd") from an asset root, once each.
class TemplateCache {
public:
    explicit TemplateCache(std::string assetRoot) : root(std::move(assetRoot)) {}
    // Null and `error` set when the file is missing or not JSON.
    const Json* Get(const std::string& assetPath, std::string& fileOut, std::string& error);
    const std::string& Root() const { return root; }

private:
    std::string root;
    std::map<std::string, std::pair<std::string, Json>> loaded;
};

// Reads and checks a level. On failure returns false and sets `error` to one
// line: `FILE: object "Level3/Pickups/Pick_0_3", field "components[0].stack": ...`.
bool ReadLevelFile(const std::string& path, TemplateCache& templates, LevelFile& out, std::string& error);
// The same from text; `fileLabel` is the name used in messages.
bool ParseLevel(const std::string& text, const std::string& fileLabel, TemplateCache& templates,
                LevelFile& out, std::string& error);

// Writes the derived fields into the LevelData component of level.doc, in place
// (members that exist keep their position; missing ones are appended).
void ApplyDerivedFields(LevelFile& level);

// The house style of our JSON files: two-space indent, a node on one line when it
// fits in 120 columns, long scalar lists wrapped. Ends with a newline.
std::string FormatJson(const Json& value);

// Files are replaced whole through sw::WriteFileAtomic (engine/io/file_ops.h).
using sw::WriteFileAtomic;

// validate for one file: read, derive, rewrite atomically. Nothing is written
// when the file is refused.
bool ValidateLevelFile(const std::string& path, TemplateCache& templates, std::string& error);

// The asset root that holds a level file (…/assets for …/assets/Levels/Level3.json).
std::string AssetRootOf(const std::string& levelPath);

}  // namespace sw::tools
