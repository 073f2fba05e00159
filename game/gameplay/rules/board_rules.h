// The rules of one move over a pure board model: the scans, the stack spent and
// refilled tile by tile, the loss and the win. The board controller, the solver
// and the tests all run this one copy; presentation goes through MovePresenter.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/math.h"

namespace sw::rules {

// Two cells are the same cell when they are closer than this (squared distance).
inline constexpr float kSameCellSqr = 1e-10f;
inline bool SameCell(Vec2 a, Vec2 b) {
    return (a - b).SqrMagnitude() < kSameCellSqr;
}

// One walkable cell of the board (the model side of TileBoard).
struct TileState {
    Vec2 posTile;
    bool isFill = false;
    int addStack = 0;           // cubes of the pick-up on this tile; 0 once taken or when none
    bool hasPickupObj = false;  // a pick-up object is attached (squareAddObj is set)
};

// Everything the rules read and write. Tiles are in posRoad order; listSteps holds
// indices into tiles, nearest first.
struct BoardState {
    std::vector<TileState> tiles;
    Vec2 currentPos;
    int stepMove = 1;
    std::vector<int> listSteps;
    int stack = 0;
    bool isFinish = false;
    int numberCondition = 0;
    bool isMove = false;

    // First tile in list order on the cell, or -1. Uses the index built by
    // IndexTiles when the cell is whole and inside it; else a linear search.
    int FindTile(Vec2 cell) const;
    // Rebuilds the cell look-up; call after tiles (or any posTile) change.
    void IndexTiles();

private:
    int indexMinX = 0, indexMinY = 0, indexW = 0, indexH = 0;
    std::vector<int> cellIndex;  // first tile per cell of the bounding box, -1 when none
    bool indexWhole = false;     // every posTile is whole, so the index is exact
};

// The facings of the four directions, Euler angles in degrees.
enum class Direction : std::uint8_t { Up, Down, Left, Right };
inline constexpr Direction kDirections[4] = {Direction::Up, Direction::Down, Direction::Left,
                                             Direction::Right};
Vec2 DirectionStep(Direction d);    // (0,1), (0,-1), (-1,0), (1,0)
Vec3 DirectionFacing(Direction d);  // (0,0,0), (0,180,0), (0,-90,0), (0,90,0)
char DirectionLetter(Direction d);  // 'U', 'D', 'L', 'R'

// What a move makes visible or audible. Every call comes from MoveRules, on the
// caller's thread, in this order within a move:
//   HideTutorial; PublishHasMove (also for an empty move);
//   OnAnimMove(euler) once when there is at least one step; then per step:
//     for an unfilled tile: ShowCounter(stack - 1), TakePickup(tile) when the tile carries
//       a pick-up object, then for a pick-up: TakePickup(tile) again (the value
//       is read twice),
//         AvatarAddStack(newStack), ShowCounter(newStack);
//       for a plain tile: AvatarPlaceStack();
//       then ShowTileFilled(tile);
//     TravelTo(tile, onComplete) for every step, filled before or not;
//   at a loss (a plain unfilled tile entered with an empty stack), right after
//     ShowCounter(-1) and TakePickup: TravelTo(tile, {}), OnAnimLose(),
//     DelayedLoseResult(), and nothing more for that move.
// Completions: TravelTo hands over a callback that the presenter must run once,
// later, when the avatar's travel toward that tile ends (a tween completion in
// the game; the solver runs them after the swipe returns). The one for the last
// step ends the move: isMove is cleared, OnAnimIdle() is called, then the win
// test runs and WinGame() is called at most once per level. Completions may also
// be run inside TravelTo; the rules stay correct, only currentPos is then updated
// after the end-of-move check of the last step.
class MovePresenter {
public:
    virtual ~MovePresenter() = default;
    virtual void HideTutorial() {}
    virtual void PublishHasMove() {}
    virtual void OnAnimMove(Vec3 /*euler*/) {}
    virtual void ShowCounter(int /*n*/) {}
    // Hides the tile's pick-up object, if any. The value comes from the model's addStack.
    virtual void TakePickup(int /*tileIndex*/) {}
    virtual void AvatarAddStack(int /*n*/) {}
    virtual void AvatarPlaceStack() {}
    virtual void ShowTileFilled(int /*tileIndex*/) {}
    // onComplete is empty for the travel at a loss.
    virtual void TravelTo(int /*tileIndex*/, Callback<void()> /*onComplete*/) {}
    virtual void OnAnimLose() {}
    virtual void DelayedLoseResult() {}
    virtual void OnAnimIdle() {}
    // The level is won; isFinish is already set. Called once per level.
    virtual void WinGame() {}
};

// The move operations over one board. Holds references: the board and the
// presenter must outlive it and every pending travel completion.
class MoveRules {
public:
    MoveRules(BoardState& board, MovePresenter& presenter) : board(board), presenter(presenter) {}

    void MoveUp() { Move(Direction::Up); }
    void MoveDown() { Move(Direction::Down); }
    void MoveLeft() { Move(Direction::Left); }
    void MoveRight() { Move(Direction::Right); }
    // Ignored (no call at all) while a move is under way or after the level is over.
    void Move(Direction d);

    void CheckUp(int stepMove, std::vector<int>& list) { Check(Direction::Up, stepMove, list); }
    void CheckDown(int stepMove, std::vector<int>& list) { Check(Direction::Down, stepMove, list); }
    void CheckLeft(int stepMove, std::vector<int>& list) { Check(Direction::Left, stepMove, list); }
    void CheckRight(int stepMove, std::vector<int>& list) { Check(Direction::Right, stepMove, list); }

    // Resolves the move held in listSteps.
    void MovePlayer(Vec3 euler);
    // Runs when the travel toward step `step` completes.
    void OnTravelComplete(int step);
    void CheckWin();

    BoardState& State() { return board; }

private:
    void Check(Direction d, int stepMove, std::vector<int>& list);
    // TileBoard.AddStack(): hides the pick-up object and reads the value.
    int TileAddStack(int tileIndex);
    void WinGame();

    BoardState& board;
    MovePresenter& presenter;
};

}  // namespace sw::rules
