// The level model as engine components: the level template's root (LevelData),
// its obstacle markers (Obtance) and stack pick-ups (SquareAdd), the run-time
// board tile (TileBoard), and two authoring-only types.
//
// The board controller reads LevelData's fields directly; the derivations
// behind ValidateLevel live in the rules library, shared with the level tool.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"

class Player;

// Obstacle marker: the cell is entered by the author, not taken from the object's position.
class Obtance : public sw::Behaviour {
    SW_COMPONENT(Obtance)
public:
    sw::Vec2 posObtance;
    sw::Vec2 PosObtance() const { return posObtance; }
    void SetPosObtance(sw::Vec2 v) { posObtance = v; }
};

// Stack pick-up: shows `stack` of its cubes, stacked 0.1 apart, and the number above them.
class SquareAdd : public sw::Behaviour {
    SW_COMPONENT(SquareAdd)
public:
    static constexpr float kCubeSpacing = 0.1f;
    static constexpr float kLabelLift = 0.2f;

    int stack = 1;                                  // at least 1
    std::vector<sw::Handle<sw::GameObject>> cubes;  // at least `stack` entries
    sw::Vec2 pos;
    sw::Handle<sw::TextMesh> text;

    int Stack() const { return stack; }
    void SetStack(int v) { stack = v; }
    sw::Vec2 Pos() const { return pos; }
    void SetPos(sw::Vec2 v) { pos = v; }

    void Awake() override { SetCubes(); }
    // Shows the first `stack` cubes raised by 0, 0.1, 0.2, ... over their authored
    // height and writes the number above the top one. Only the cubes there are
    // are shown; cubes beyond `stack` keep their authored visibility.
    void SetCubes();
};

// One walkable cell of a spawned level. The board state the rules work on is
// held by the board controller; these fields mirror it for the scene.
class TileBoard : public sw::Behaviour {
    SW_COMPONENT(TileBoard)
public:
    sw::Vec2 posTile;
    bool isFill = false;
    int addStack = 0;                         // 0 when there is no pick-up or it has been taken
    sw::Handle<sw::GameObject> squareAddObj;  // the pick-up shown on this tile, or none

    // Hides the pick-up object, if any, and returns addStack (left unchanged).
    int AddStack();
};

// Root of a level template. All fields are stored with the template; all but
// startStack are written by ValidateLevel.
class LevelData : public sw::Behaviour {
    SW_COMPONENT(LevelData)
public:
    std::vector<sw::Handle<Obtance>> obtances;
    sw::Vec2 sizeBoard;
    std::vector<sw::Vec2> posBoard;
    std::vector<sw::Vec2> posRoad;
    std::vector<sw::Handle<SquareAdd>> squareAdds;
    sw::Handle<Player> player;
    sw::Vec2 playerPos;
    int startStack = 1;

    const std::vector<sw::Handle<Obtance>>& Obtances() const { return obtances; }
    void SetObtances(std::vector<sw::Handle<Obtance>> v) { obtances = std::move(v); }
    sw::Vec2 SizeBoard() const { return sizeBoard; }
    void SetSizeBoard(sw::Vec2 v) { sizeBoard = v; }
    const std::vector<sw::Vec2>& PosBoard() const { return posBoard; }
    void SetPosBoard(std::vector<sw::Vec2> v) { posBoard = std::move(v); }
    const std::vector<sw::Vec2>& PosRoad() const { return posRoad; }
    void SetPosRoad(std::vector<sw::Vec2> v) { posRoad = std::move(v); }
    const std::vector<sw::Handle<SquareAdd>>& SquareAdds() const { return squareAdds; }
    void SetSquareAdds(std::vector<sw::Handle<SquareAdd>> v) { squareAdds = std::move(v); }
    sw::Handle<Player> GetPlayer() const { return player; }
    void SetPlayer(sw::Handle<Player> v) { player = std::move(v); }
    sw::Vec2 PlayerPos() const { return playerPos; }
    void SetPlayerPos(sw::Vec2 v) { playerPos = v; }
    int StartStack() const { return startStack; }
    void SetStartStack(int v) { startStack = v; }

    // Authoring: rebuilds the derived fields from the markers of the active
    // hierarchy (obstacles, pick-ups, the first avatar). The game never calls it.
    void ValidateLevel();
};

// Authoring-only record of a board: no part of the game reads it.
class LevelHardData : public sw::Asset {
public:
    sw::Vec2 sizeBoard;
    std::vector<sw::Vec2> tilePos;
    std::vector<sw::Vec2> boderPos;
    // Reads {"sizeBoard":[x,y],"tilePos":[[x,y],...],"boderPos":[[x,y],...]}.
    static std::shared_ptr<sw::Asset> FromJson(const sw::Json& j, sw::LoadError& error);
};

// Marker for level authoring; no fields, no behaviour.
class TileCreateLevel : public sw::Behaviour {
    SW_COMPONENT(TileCreateLevel)
};
