// Move rules, template choice and board derivation, checked through the exact
// sequence of presentation calls a move makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/rules/board_rules.h"
#include "game/gameplay/rules/level_model.h"

namespace sw::rules {
namespace {

// Records every presentation call as text; travel completions wait until Arrive().
class Recorder : public MovePresenter {
public:
    // Every entry is one presenter call, with its argument written into the text, so a single list
    // comparison checks both the order of the calls and their values.
    std::vector<std::string> calls;
    std::vector<Callback<void()>> pending;
    // Cell() dereferences this, so it must be set before a call that names a tile; Board's
    // constructor does so.
    const BoardState* board = nullptr;

    // Writes a tile index as its coordinates, so the expected lists read as places on the board
    // and do not depend on spawn order.
    std::string Cell(int tile) const {
        Vec2 p = board->tiles[static_cast<size_t>(tile)].posTile;
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    void HideTutorial() override { calls.push_back("hide"); }
    void PublishHasMove() override { calls.push_back("hasMove"); }
    void OnAnimMove(Vec3 e) override { calls.push_back("dash " + std::to_string(static_cast<int>(e.y))); }
    void ShowCounter(int n) override { calls.push_back("counter " + std::to_string(n)); }
    void TakePickup(int t) override { calls.push_back("take " + Cell(t)); }
    void AvatarAddStack(int n) override { calls.push_back("addStack " + std::to_string(n)); }
    void AvatarPlaceStack() override { calls.push_back("place"); }
    void ShowTileFilled(int t) override { calls.push_back("fill " + Cell(t)); }
    // An empty callback marks the losing step. It gets its own word in the log and leaves nothing
    // pending, so Arrive() cannot complete it.
    void TravelTo(int t, Callback<void()> done) override {
        calls.push_back((done ? "travel " : "travel-lose ") + Cell(t));
        if (done) pending.push_back(std::move(done));
    }
    void OnAnimLose() override { calls.push_back("lose"); }
    void DelayedLoseResult() override { calls.push_back("loseResult"); }
    void OnAnimIdle() override { calls.push_back("idle"); }
    void WinGame() override { calls.push_back("win"); }

    // The tweens finish, in the order they were started.
    void Arrive() {
        // The list is taken out before anything runs: a completion that starts a new travel then
        // adds to a fresh list and does not disturb this loop. The clear() is needed because a
        // moved-from vector has unspecified contents.
        auto run = std::move(pending);
        pending.clear();
        for (auto& f : run) f();
    }
    // Hands over the log and leaves it empty, so each expectation covers just the calls made since
    // the previous Take().
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

// One level ready to play. The rules hold on to the state and the recorder, and the recorder
// points at the state, so the declaration order matters and a Board must stay where it was built:
// a copy would still refer to the original's members.
struct Board {
    BoardState state;
    Recorder rec;
    MoveRules rules{state, rec};
    Board(std::vector<Vec2> cells, std::vector<PickupCell> pickups, Vec2 start, int stack)
        : state(SpawnState(cells, pickups, start, stack)) {
        rec.board = &state;
    }
};

// Cells run from (0,0) to (0,n-1), so within the column a tile's index equals its y; the extra
// cells follow and do not shift those indices.
std::vector<Vec2> Column(int n, std::vector<Vec2> extra = {}) {
    std::vector<Vec2> c;
    for (int y = 0; y < n; ++y) c.push_back({0, static_cast<float>(y)});
    c.insert(c.end(), extra.begin(), extra.end());
    return c;
}

using Calls = std::vector<std::string>;

// The stack goes 2, 1, 0, then -1 on entering the pick-up tile, which the 3 cubes raise to 2, and
// the last tile leaves 1. A tile is charged before its pick-up is added, so a counter of -1 is no
// loss there. The avatar is handed 2 cubes, not 3, since one pays for the tile itself, and no
// "place" call is made on that step.
TEST(MoveRules, PickupRunSpendsAndRefillsTileByTile) {
    // A spare tile at (1,0) keeps the level open, so the run is not a win.
    Board b(Column(5, {{1, 0}}), {{{0, 3}, 3}}, {0, 0}, 2);
    b.rules.MoveUp();
    EXPECT_EQ(b.rec.Take(),
              (Calls{"hide",       "hasMove",   "dash 0",     "counter 1", "place",      "fill 0,1",
                     "travel 0,1", "counter 0", "place",      "fill 0,2",  "travel 0,2", "counter -1",
                     "take 0,3",   "take 0,3",  "addStack 2", "counter 2", "fill 0,3",   "travel 0,3",
                     "counter 1",  "place",     "fill 0,4",   "travel 0,4"}));
    EXPECT_EQ(b.state.stack, 1);
    // Six tiles, of which the start is filled at spawn, leave 5 open; the run fills 4 of them.
    EXPECT_EQ(b.state.numberCondition, 5 - 4);
    EXPECT_EQ(b.state.currentPos, Vec2(0, 4));
    // The pick-up is used up, so crossing the tile again gives no cubes.
    EXPECT_EQ(b.state.tiles[3].addStack, 0);
    EXPECT_TRUE(b.state.isMove);  // until the avatar arrives
    // Four travels complete here but one "idle" follows: only the last step's completion ends the
    // move.
    b.rec.Arrive();
    EXPECT_EQ(b.rec.Take(), (Calls{"idle"}));
    EXPECT_FALSE(b.state.isMove);

    // Back down over four filled tiles: nothing is spent, nothing is filled.
    b.rules.MoveDown();
    EXPECT_EQ(b.rec.Take(),
              (Calls{"hide", "hasMove", "dash 180", "travel 0,3", "travel 0,2", "travel 0,1", "travel 0,0"}));
    EXPECT_EQ(b.state.stack, 1);
    EXPECT_EQ(b.state.numberCondition, 1);
    EXPECT_EQ(b.state.currentPos, Vec2(0, 0));
}

// One cube pays for (0,1). The charge for (0,2) takes the stack to -1 with no pick-up to restore
// it, so the slide stops there and the loss is reported during the swipe, without waiting for an
// arrival.
TEST(MoveRules, EmptyStackOnPlainTileLosesAtThatStep) {
    Board b(Column(5), {}, {0, 0}, 1);
    b.rules.MoveUp();
    EXPECT_EQ(b.rec.Take(), (Calls{"hide", "hasMove", "dash 0", "counter 0", "place", "fill 0,1",
                                   "travel 0,1", "counter -1", "travel-lose 0,2", "lose", "loseResult"}));
    EXPECT_TRUE(b.state.isFinish);
    EXPECT_TRUE(b.state.isMove);
    // The charge that could not be paid stays in the stack, while the position remains on the last
    // tile that was paid for.
    EXPECT_EQ(b.state.stack, -1);
    EXPECT_EQ(b.state.currentPos, Vec2(0, 1));
    // Four tiles were open after spawning and only (0,1) was filled; the tile of the losing step
    // does not count.
    EXPECT_EQ(b.state.numberCondition, 3);
    for (int y = 2; y < 5; ++y) EXPECT_FALSE(b.state.tiles[static_cast<size_t>(y)].isFill) << y;
    b.rec.Arrive();  // the first step's travel ends; it is not the last step
    EXPECT_TRUE(b.rec.Take().empty());
    b.rules.MoveDown();  // the level is over
    EXPECT_TRUE(b.rec.Take().empty());
}

// Entering with 0 cubes gives -1, and the pick-up of 1 brings it back to 0: just enough, so the
// level goes on.
TEST(MoveRules, PickupOfOneEnteredWithEmptyStack) {
    Board b(Column(3), {{{0, 2}, 1}}, {0, 0}, 1);
    b.rules.MoveUp();
    Calls calls = b.rec.Take();
    // Skips the seven calls of the opening and the first tile: hide, hasMove, dash, counter,
    // place, fill and travel.
    Calls tail(calls.begin() + 7, calls.end());
    EXPECT_EQ(tail, (Calls{"counter -1", "take 0,2", "take 0,2", "addStack 0", "counter 0", "fill 0,2",
                           "travel 0,2"}));
    EXPECT_EQ(b.state.stack, 0);
    // The board is full by now, but the win waits for the arrival, so the flag could only have
    // been set by a loss.
    EXPECT_FALSE(b.state.isFinish);
}

// A swipe with no tile beside the avatar still hides the tutorial and publishes the move, but it
// neither turns the avatar nor sets isMove, so the next swipe is accepted. A swipe made during a
// move produces no calls at all.
TEST(MoveRules, EmptyMoveAndIgnoredSwipes) {
    Board b(Column(3), {}, {0, 0}, 5);
    b.rules.MoveLeft();  // no tile at (-1, 0)
    EXPECT_EQ(b.rec.Take(), (Calls{"hide", "hasMove"}));
    EXPECT_FALSE(b.state.isMove);
    EXPECT_EQ(b.state.stack, 5);

    b.rules.MoveUp();
    b.rec.Take();
    b.rules.MoveDown();  // still travelling: ignored entirely
    EXPECT_TRUE(b.rec.Take().empty());
    // The position is already the end of the slide although no travel has completed: the rules
    // finish the move on the board at once and only the presentation lags behind.
    EXPECT_EQ(b.state.currentPos, Vec2(0, 2));
}

// Two open tiles and two cubes: the stack ends at exactly 0, which is a win and not a loss.
TEST(MoveRules, WinIsDeclaredOnArrivalAndOnlyOnce) {
    Board b(Column(3), {}, {0, 0}, 2);
    b.rules.MoveUp();
    b.rec.Take();
    EXPECT_EQ(b.state.numberCondition, 0);
    EXPECT_FALSE(b.state.isFinish);  // filled at the swipe, won only on arrival
    b.rec.Arrive();
    EXPECT_EQ(b.rec.Take(), (Calls{"idle", "win"}));
    EXPECT_TRUE(b.state.isFinish);
    b.rules.CheckWin();  // a second win test finds the level over
    b.rules.MoveDown();
    EXPECT_TRUE(b.rec.Take().empty());
}

// There is no tile at (1,0), so a second scan made from the old start would find nothing and leave
// two tiles open. From (0,2) it fills (1,2) and (2,2), the last of the four.
TEST(MoveRules, NextScanStartsFromWhereTheSlideStopped) {
    // An L: up the column to (0,2), then right along row 2.
    Board b(Column(3, {{1, 2}, {2, 2}}), {}, {0, 0}, 4);
    b.rules.MoveUp();
    b.rec.Arrive();
    b.rules.MoveRight();
    b.rec.Arrive();
    EXPECT_EQ(b.state.currentPos, Vec2(2, 2));
    EXPECT_EQ(b.state.numberCondition, 0);
    EXPECT_TRUE(b.state.isFinish);
}

// A slide handles the tiles it enters, never the one it leaves, so the 4 cubes stay on the tile
// and the stack just drops from 1 to 0.
TEST(MoveRules, PickupOnStartingTileIsNeverTaken) {
    Board b(Column(2), {{{0, 0}, 4}}, {0, 0}, 1);
    b.rules.MoveUp();
    b.rec.Arrive();
    EXPECT_EQ(b.state.tiles[0].addStack, 4);
    EXPECT_EQ(b.state.stack, 0);
}

// Here each completion runs before TravelTo returns, so the first one arrives while the second
// tile is still to be handled. One idle and one win show that the move neither ends early nor ends
// twice.
TEST(MoveRules, CompletionsRunInsideTravelStillEndTheMove) {
    struct AtOnce : MovePresenter {
        int idles = 0, wins = 0;
        void TravelTo(int, Callback<void()> done) override {
            if (done) done();
        }
        void OnAnimIdle() override { ++idles; }
        void WinGame() override { ++wins; }
    } p;
    BoardState s = SpawnState(Column(3), {}, {0, 0}, 2);
    MoveRules rules(s, p);
    rules.MoveUp();
    EXPECT_EQ(p.idles, 1);
    EXPECT_EQ(p.wins, 1);
    EXPECT_EQ(s.currentPos, Vec2(0, 2));
}

TEST(LevelModel, TemplateNumber) {
    std::vector<std::pair<int, int>> asked;
    // Stands in for the random source: it records the range it was asked for and returns a fixed
    // number, so the test sees both whether a draw was made and with which bounds.
    auto draw = [&](int lo, int hi) {
        asked.push_back({lo, hi});
        return 42;
    };
    EXPECT_EQ(TemplateNumber(0, draw), 0);
    EXPECT_EQ(TemplateNumber(74, draw), 74);
    // Up to 74 the level number is the template number and no draw happens; from 75 on a template
    // is drawn between 5 and 74.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(TemplateNumber(75, draw), 42);
    EXPECT_EQ(TemplateNumber(80, draw), 42);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{5, 74}, {5, 74}}));
    EXPECT_EQ(TemplatePath(12), "Levels/Level12");
}

// Each side is one more than the largest truncated coordinate among obstacles and pick-ups, and at
// least 1: (2,0), (1,1) and (0,3) give 3 by 4. The road is every cell of that area except the
// obstacles, listed column by column, here 12 - 2 = 10 cells. An obstacle at x = 2.7 widens the
// board to 3 but equals no whole cell, so (2,0) stays road.
TEST(LevelModel, DeriveBoard) {
    struct Case {
        const char* name;
        std::vector<Vec2> obstacles, pickups;
        Vec2 size;
        std::vector<Vec2> road;
    };
    const std::vector<Case> cases = {
        {"empty template", {}, {}, {1, 1}, {{0, 0}}},
        {"obstacles and a pick-up widen it",
         {{2, 0}, {1, 1}},
         {{0, 3}},
         {3, 4},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
        {"fractions truncate but do not block", {{2.7f, 0}}, {}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}}},
        {"negative cells never widen",
         {{-3, -1}},
         {{-1, 5.5f}},
         {1, 6},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
    };
    for (const Case& c : cases) {
        // The avatar's position is given in 3D; its x and z become the board's x and y.
        BoardLayout a = DeriveBoard(c.obstacles, c.pickups, {7, 0, 9});
        EXPECT_EQ(a.sizeBoard, c.size) << c.name;
        EXPECT_EQ(a.posRoad, c.road) << c.name;
        EXPECT_EQ(a.posBoard, c.obstacles) << c.name;
        EXPECT_EQ(a.playerPos, Vec2(7, 9)) << c.name;  // the avatar does not widen the board
        // The same input gives the same road again, so nothing is carried over between
        // derivations.
        BoardLayout again = DeriveBoard(c.obstacles, c.pickups, {7, 0, 9});
        EXPECT_EQ(again.posRoad, a.posRoad) << c.name;
    }
}

TEST(LevelModel, SpawnAttachesTheLaterOfTwoPickupsAndSkipsOffBoardOnes) {
    BoardState s = SpawnState(Column(3), {{{0, 1}, 2}, {{0, 1}, 5}, {{4, 4}, 3}}, {0, 0}, 1);
    // The later pick-up replaces the earlier one; the amounts are not added up to 7.
    EXPECT_EQ(s.tiles[1].addStack, 5);
    EXPECT_TRUE(s.tiles[0].isFill);
    EXPECT_FALSE(s.tiles[1].isFill);
    EXPECT_EQ(s.numberCondition, 2);
    EXPECT_EQ(s.FindTile({0, 2}), 2);
    EXPECT_EQ(s.FindTile({0, 3}), -1);
    // As a float this value differs from 2, so the match comes from the tolerance and not from
    // rounding in the literal.
    EXPECT_EQ(s.FindTile({0, 2.000001f}), 2);  // within the same-cell distance
    EXPECT_EQ(s.FindTile({0, 1.5f}), -1);
}

}  // namespace
}  // namespace sw::rules
