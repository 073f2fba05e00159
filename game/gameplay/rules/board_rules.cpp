// The move rules over BoardState; see board_rules.h for the call order.
#include "game/gameplay/rules/board_rules.h"

#include <algorithm>
#include <cmath>

namespace sw::rules {

namespace {
// The bound keeps the later casts to int exact and in range. It also rejects infinity, which
// passes the floor test; NaN fails both.
bool Whole(float v) {
    return std::floor(v) == v && std::fabs(v) < 1e6f;
}
}  // namespace

void BoardState::IndexTiles() {
    cellIndex.clear();
    indexW = indexH = 0;
    // An empty board leaves this false, so tiles[0] below is not read and FindTile's linear loop
    // returns -1.
    indexWhole = !tiles.empty();
    for (const TileState& t : tiles) {
        if (!Whole(t.posTile.x) || !Whole(t.posTile.y)) indexWhole = false;
    }
    if (!indexWhole) return;
    int minX = static_cast<int>(tiles[0].posTile.x), maxX = minX;
    int minY = static_cast<int>(tiles[0].posTile.y), maxY = minY;
    for (const TileState& t : tiles) {
        minX = std::min(minX, static_cast<int>(t.posTile.x));
        maxX = std::max(maxX, static_cast<int>(t.posTile.x));
        minY = std::min(minY, static_cast<int>(t.posTile.y));
        maxY = std::max(maxY, static_cast<int>(t.posTile.y));
    }
    // A sprawling layout would make the index huge; the linear search is exact too.
    if (static_cast<long long>(maxX - minX + 1) * (maxY - minY + 1) > (1 << 20)) {
        indexWhole = false;
        return;
    }
    indexMinX = minX;
    indexMinY = minY;
    indexW = maxX - minX + 1;
    indexH = maxY - minY + 1;
    // Cells are laid out column by column at x * indexH + y, with x and y relative to the minimum
    // corner. In a box 3 wide and 4 high, offset (2, 1) lands at 2 * 4 + 1 = 9.
    cellIndex.assign(static_cast<size_t>(indexW) * indexH, -1);
    for (int i = static_cast<int>(tiles.size()) - 1; i >= 0; --i) {  // backwards: first wins
        int x = static_cast<int>(tiles[i].posTile.x) - indexMinX;
        int y = static_cast<int>(tiles[i].posTile.y) - indexMinY;
        cellIndex[static_cast<size_t>(x) * indexH + y] = i;
    }
}

int BoardState::FindTile(Vec2 cell) const {
    if (indexWhole) {
        // Every tile is whole, so only a cell within 1e-5 of a whole point can match.
        float rx = std::round(cell.x), ry = std::round(cell.y);
        // The magnitude test has to precede the casts below, because converting a float outside
        // int's range is undefined. A NaN cell already fails SameCell.
        if (!SameCell(cell, Vec2(rx, ry)) || std::fabs(rx) > 1e6f || std::fabs(ry) > 1e6f) return -1;
        int x = static_cast<int>(rx) - indexMinX, y = static_cast<int>(ry) - indexMinY;
        if (x < 0 || y < 0 || x >= indexW || y >= indexH) return -1;
        return cellIndex[static_cast<size_t>(x) * indexH + y];
    }
    // Taken when a tile is off the whole grid, the bounding box is too large, or the index was not
    // built.
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (SameCell(tiles[i].posTile, cell)) return static_cast<int>(i);
    }
    return -1;
}

Vec2 DirectionStep(Direction d) {
    switch (d) {
        case Direction::Up:
            return {0, 1};
        case Direction::Down:
            return {0, -1};
        case Direction::Left:
            return {-1, 0};
        case Direction::Right:
            return {1, 0};
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

Vec3 DirectionFacing(Direction d) {
    switch (d) {
        case Direction::Up:
            return {0, 0, 0};
        case Direction::Down:
            return {0, 180, 0};
        case Direction::Left:
            return {0, -90, 0};
        case Direction::Right:
            return {0, 90, 0};
    }
    return {};
}

char DirectionLetter(Direction d) {
    switch (d) {
        case Direction::Up:
            return 'U';
        case Direction::Down:
            return 'D';
        case Direction::Left:
            return 'L';
        case Direction::Right:
            return 'R';
    }
    return '?';
}

void MoveRules::Move(Direction d) {
    if (board.isFinish || board.isMove) return;
    presenter.HideTutorial();
    // Set before the scan so that further swipes are ignored; MovePlayer clears it at once if the
    // scan finds no tile.
    board.isMove = true;
    // Starting at 1 leaves the avatar's own tile out of the slide.
    board.stepMove = 1;
    board.listSteps.clear();
    Check(d, board.stepMove, board.listSteps);
}

// Collects tiles outward until the first cell without one, then resolves the move. From (0,0)
// going Right on a row of x = 0 to 3, k = 1, 2, 3 are stored and k = 4 ends the scan. MovePlayer
// reads board.listSteps, so list has to be that vector for the scanned tiles to be the ones
// travelled.
void MoveRules::Check(Direction d, int stepMove, std::vector<int>& list) {
    Vec2 step = DirectionStep(d);
    for (int k = stepMove;; ++k) {
        // currentPos is read afresh for every k, as the original scan does.
        Vec2 cell = board.currentPos + step * static_cast<float>(k);
        int tile = board.FindTile(cell);
        if (tile < 0) break;
        list.push_back(tile);
    }
    MovePlayer(DirectionFacing(d));
}

// Leaves addStack as it is, so a second call returns the same value until MovePlayer sets it to
// zero.
int MoveRules::TileAddStack(int tileIndex) {
    TileState& t = board.tiles[static_cast<size_t>(tileIndex)];
    if (t.hasPickupObj) presenter.TakePickup(tileIndex);
    return t.addStack;
}

void MoveRules::MovePlayer(Vec3 euler) {
    presenter.PublishHasMove();
    if (board.listSteps.empty()) {
        board.isMove = false;
        return;
    }
    presenter.OnAnimMove(euler);
    // Indices, not iterators: a completion run inside TravelTo may not touch
    // listSteps, but copying the count keeps the loop independent of it.
    const int count = static_cast<int>(board.listSteps.size());
    for (int i = 0; i < count; ++i) {
        const int ti = board.listSteps[static_cast<size_t>(i)];
        TileState& t = board.tiles[static_cast<size_t>(ti)];
        // Only unfilled tiles cost a cube; sliding over filled ones is free.
        if (!t.isFill && board.stack >= 0) {
            board.stack -= 1;
            presenter.ShowCounter(board.stack);
            int v = TileAddStack(ti);
            // The pick-up is tested before the negative stack, so it can rescue an empty column:
            // stack 0 drops to -1, and a pick-up of 3 brings it to 2. A plain tile at -1 loses.
            if (v >= 1) {
                board.stack += TileAddStack(ti);
                presenter.AvatarAddStack(board.stack);
                t.addStack = 0;
                presenter.ShowCounter(board.stack);
            } else if (board.stack < 0) {
                // The tile stays unfilled and currentPos keeps the previous tile. This step gets
                // no completion and earlier ones do not match the last index, so isMove stays set
                // and no win test runs.
                board.isFinish = true;
                presenter.TravelTo(ti, {});
                presenter.OnAnimLose();
                presenter.DelayedLoseResult();
                return;
            } else {
                presenter.AvatarPlaceStack();
            }
            board.numberCondition -= 1;
            presenter.ShowTileFilled(ti);
            t.isFill = true;
        }
        presenter.TravelTo(ti, [this, i] { OnTravelComplete(i); });
        // Advances at once, without waiting for the travel to end, so the model runs ahead of the
        // avatar on screen.
        board.currentPos = t.posTile;
    }
}

void MoveRules::OnTravelComplete(int step) {
    // Completions of earlier steps are ignored: with three steps, only step 2 passes, since 2 + 1
    // = 3.
    if (step + 1 != static_cast<int>(board.listSteps.size())) return;
    board.isMove = false;
    presenter.OnAnimIdle();
    CheckWin();
}

void MoveRules::CheckWin() {
    if (board.numberCondition <= 0) WinGame();
}

void MoveRules::WinGame() {
    // Setting the flag before the presenter call means a nested or repeated win test returns here.
    if (board.isFinish) return;
    board.isFinish = true;
    presenter.WinGame();
}

}  // namespace sw::rules
