// The game's hint and dead-end answers against the level tool's solver, on the
// shipped levels: the same first move from every level's start and from a
// random state along the way, and a dead end told exactly where no win is left.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "game/gameplay/rules/board_search.h"
#include "tools/level_file.h"
#include "tools/solver.h"

namespace sw::tools {
namespace {

using rules::BoardSearch;
using Kind = rules::SearchAnswer::Kind;
constexpr size_t kBound = 3'000'000;

rules::BoardState SpawnLevel(int n) {
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    LevelFile level;
    std::string error;
    const std::string path = std::string(STACKWAY_ASSETS_DIR) + "/Levels/Level" + std::to_string(n) + ".json";
    EXPECT_TRUE(ReadLevelFile(path, templates, level, error)) << error;
    return level.Spawn();
}

// Some moves into the level along random swipes that neither end it nor do nothing.
rules::BoardState RandomReachable(rules::BoardState board, std::mt19937& rng, int moves) {
    board.IndexTiles();
    for (int m = 0; m < moves; ++m) {
        bool moved = false;
        for (int tries = 0; tries < 8 && !moved; ++tries) {
            rules::BoardState next = board;
            rules::PlayMove(next, rules::kDirections[rng() % 4]);
            if (next.isFinish || next.listSteps.empty() || next.numberCondition <= 0) continue;
            board = next;
            moved = true;
        }
        if (!moved) break;
    }
    return board;
}

void ExpectSameAnswer(const rules::BoardState& board, const std::string& where) {
    const SolveResult tool = Solve(board);
    const rules::SearchAnswer hint = BoardSearch::Ask(board, kBound);
    if (tool.status == SolveResult::Status::Solved) {
        ASSERT_EQ(hint.kind, Kind::Win) << where;
        EXPECT_EQ(hint.next, tool.solution.front())
            << where << ": solve says " << SolutionText(tool.solution);
        EXPECT_EQ(static_cast<size_t>(hint.moves), tool.solution.size()) << where;
    } else {
        ASSERT_EQ(tool.status, SolveResult::Status::Unsolvable) << where << ": " << tool.reason;
        EXPECT_EQ(hint.kind, Kind::DeadEnd) << where;
    }
}

// One case per level, so the large ones run side by side.
class HintOnLevel : public ::testing::TestWithParam<int> {};

TEST_P(HintOnLevel, AgreesWithSolveFromTheStartAndFromARandomStateOnTheWay) {
    const int n = GetParam();
    const rules::BoardState start = SpawnLevel(n);
    const std::string level = "level " + std::to_string(n);
    ExpectSameAnswer(start, level + " start");
    std::mt19937 rng(static_cast<unsigned>(n));
    const int moves = 1 + static_cast<int>(rng() % 12);
    ExpectSameAnswer(RandomReachable(start, rng, moves),
                     level + " after " + std::to_string(moves) + " random moves");
}

INSTANTIATE_TEST_SUITE_P(Shipped, HintOnLevel, ::testing::Range(0, rules::kTemplateCount));

// Every state a player can reach on the first levels: the notice exactly where
// the tool finds no win left, never on a board that can still be won.
TEST(Hint, DeadEndExactlyWhereNoWinIsLeftOnEveryReachableStateOfTheFirstLevels) {
    size_t states = 0, dead = 0;
    for (int n = 0; n <= 20; ++n) {
        rules::Search full(SpawnLevel(n));
        while (!full.Step(100000)) {
        }
        ASSERT_EQ(full.Result().status, SolveResult::Status::Solved) << "level " << n;
        full.ForEachState([&](const rules::BoardState& b, bool winnable) {
            ++states;
            dead += winnable ? 0 : 1;
            const Kind kind = BoardSearch::Ask(b, kBound).kind;
            EXPECT_EQ(kind, winnable ? Kind::Win : Kind::DeadEnd) << "level " << n << " state " << states;
        });
    }
    EXPECT_GT(dead, 0u) << "the first levels have dead ends to tell";
    RecordProperty("states", static_cast<int>(states));
}

// One search kept for a whole level, as the game keeps it: asked after every
// move of a hinted win, each question sometimes dropped half-way by the next.
TEST(Hint, AKeptSearchAnswersEveryMoveAsAFreshOneWould) {
    for (int n : {40, 60, 74}) {
        rules::BoardState board = SpawnLevel(n);
        board.IndexTiles();
        rules::SearchSettings settings;
        settings.sliceStates = 700;
        BoardSearch kept(settings);
        for (int move = 0; move < 100 && !board.isFinish; ++move) {
            const rules::SearchAnswer fresh = BoardSearch::Ask(board, kBound);
            ASSERT_EQ(fresh.kind, Kind::Win) << "level " << n << " move " << move;
            if (move % 3 == 1) {  // a question the next move drops before it is answered
                rules::BoardState aside = board;
                rules::PlayMove(aside, rules::kDirections[(static_cast<int>(fresh.next) + 1) % 4]);
                if (!aside.isFinish && !aside.listSteps.empty()) {
                    kept.Start(aside);
                    kept.Poll();
                }
            }
            kept.Start(board);
            while (!kept.Poll()) {
            }
            ASSERT_TRUE(kept.Answer()) << "level " << n << " move " << move;
            EXPECT_EQ(kept.Answer()->kind, fresh.kind) << "level " << n << " move " << move;
            EXPECT_EQ(kept.Answer()->next, fresh.next) << "level " << n << " move " << move;
            EXPECT_EQ(kept.Answer()->moves, fresh.moves) << "level " << n << " move " << move;
            rules::PlayMove(board, fresh.next);
        }
        EXPECT_TRUE(board.isFinish) << "level " << n;
    }
}

}  // namespace
}  // namespace sw::tools
