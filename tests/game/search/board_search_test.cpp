// The board's standing question on its worker thread and in frame slices: the
// answer matches a search made at once, a newer question always wins over an
// older one still running, and a dropped question never answers.
#include "game/gameplay/rules/board_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/game/search/text_board.h"

namespace sw::rules {
namespace {

using Kind = SearchAnswer::Kind;
using testboards::TextBoard;

// Polls as a frame loop would, until the answer is known or `frames` run out.
int PollUntilAnswered(BoardSearch& s, int frames = 20000) {
    for (int f = 1; f <= frames; ++f) {
        if (s.Poll()) return f;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return -1;
}

// A small level's worth of states: some four thousand, a 21-move win.
BoardState BigBoard() {
    return TextBoard({"A..#..#", ".......", ".#.....", ".....##", "##.3...", ".#.....", "...####"}, 33);
}

SearchSettings Threaded() {
    SearchSettings s;
    s.mode = SearchSettings::Mode::Thread;
    return s;
}

SearchSettings Slices(size_t states) {
    SearchSettings s;
    s.sliceStates = states;
    return s;
}

TEST(BoardSearch, EitherWayTheAnswerIsTheOneOfASearchMadeAtOnce) {
    struct Case {
        const char* name;
        BoardState board;
        Kind kind;
        Direction next;
    };
    const Case cases[] = {
        {"one slide right", TextBoard({"A.."}, 2), Kind::Win, Direction::Right},
        {"up first, or run dry", TextBoard({"A..", ".##", "2##"}, 2), Kind::Win, Direction::Up},
        {"too few cubes", TextBoard({"A..."}, 2), Kind::DeadEnd, Direction::Up},
        {"runs dry before the pick-up", TextBoard({"A..2"}, 1), Kind::DeadEnd, Direction::Up},
    };
    for (const SearchSettings& settings : {Threaded(), Slices(1)}) {
        for (const Case& c : cases) {
            const SearchAnswer now = BoardSearch::Ask(c.board, 100000);
            EXPECT_EQ(now.kind, c.kind) << c.name;
            BoardSearch search(settings);
            search.Start(c.board);
            EXPECT_TRUE(search.Pending()) << c.name;
            ASSERT_GT(PollUntilAnswered(search), 0) << c.name;
            ASSERT_TRUE(search.Answer()) << c.name;
            EXPECT_EQ(search.Answer()->kind, c.kind) << c.name;
            if (c.kind == Kind::Win) {
                EXPECT_EQ(search.Answer()->next, c.next) << c.name;
                EXPECT_EQ(search.Answer()->moves, now.moves) << c.name;
            }
            EXPECT_FALSE(search.Poll()) << c.name << ": an answer is given once";
        }
    }
}

// The search is kept from one question to the next for its memory: nothing of
// an earlier board (a larger one, a refused one, a dead end) may leak into the next answer.
TEST(BoardSearch, AReusedSearchAnswersAsAFreshOne) {
    const BoardState boards[] = {
        BigBoard(),
        TextBoard({"A..2"}, 1),               // dead end
        TextBoard({"A..", ".##", "2##"}, 2),  // win, up first
        TextBoard({"A..."}, 2),               // refused before searching: too few cubes
        TextBoard({"A.."}, 2),
    };
    for (bool full : {false, true}) {
        SolveOptions o;
        o.firstWin = !full;
        Search kept(boards[0], o);
        for (const BoardState& b : boards) {
            kept.Restart(b, o);
            while (!kept.Step(1000)) {
            }
            const SolveResult fresh = Solve(b, o);
            const SolveResult& r = kept.Result();
            EXPECT_EQ(r.status, fresh.status) << fresh.reason;
            EXPECT_EQ(r.reason, fresh.reason);
            EXPECT_EQ(r.solution, fresh.solution);
            EXPECT_EQ(r.states, fresh.states);
            EXPECT_EQ(r.deadStates, fresh.deadStates);
            EXPECT_EQ(r.lossMoves, fresh.lossMoves);
            EXPECT_EQ(r.shortestCount, fresh.shortestCount);
            EXPECT_EQ(r.maxStack, fresh.maxStack);
        }
    }
    for (const SearchSettings& settings : {Threaded(), Slices(64)}) {
        BoardSearch search(settings);
        for (const BoardState& b : boards) {
            const SearchAnswer now = BoardSearch::Ask(b, 1'000'000);
            search.Start(b);
            ASSERT_GT(PollUntilAnswered(search), 0);
            EXPECT_EQ(search.Answer()->kind, now.kind);
            EXPECT_EQ(search.Answer()->moves, now.moves);
            EXPECT_EQ(search.Answer()->states, now.states);
        }
    }
}

TEST(BoardSearch, SlicesSpreadALargeSearchOverFrames) {
    const BoardState big = BigBoard();
    const SearchAnswer now = BoardSearch::Ask(big, 1'000'000);
    ASSERT_EQ(now.kind, Kind::Win);
    ASSERT_GT(now.states, 1000u);
    BoardSearch search(Slices(10));
    search.Start(big);
    const int frames = PollUntilAnswered(search);
    // Ten expanded states a frame, each finding at most four new ones.
    EXPECT_GE(frames, static_cast<int>(now.states / 40));
    ASSERT_TRUE(search.Answer());
    EXPECT_EQ(search.Answer()->kind, now.kind);
    EXPECT_EQ(search.Answer()->next, now.next);
}

TEST(BoardSearch, ANewQuestionReplacesTheOneUnderWay) {
    const BoardState small = TextBoard({"A.."}, 2);
    for (const SearchSettings& settings : {Threaded(), Slices(10)}) {
        BoardSearch search(settings);
        // Many quick replacements while the big board is searched: only the last one answers.
        for (int i = 0; i < 20; ++i) {
            search.Start(BigBoard());
            search.Poll();
        }
        search.Start(small);
        ASSERT_GT(PollUntilAnswered(search), 0);
        EXPECT_EQ(search.Answer()->kind, Kind::Win);
        EXPECT_EQ(search.Answer()->next, Direction::Right);
        EXPECT_EQ(search.Answer()->moves, 1);

        search.Start(BigBoard());
        search.Cancel();
        EXPECT_FALSE(search.Pending());
        EXPECT_EQ(PollUntilAnswered(search, 50), -1) << "a dropped question answers nothing";
        EXPECT_FALSE(search.Answer());
    }
}

TEST(BoardSearch, GoesAwayMidSearchWithoutWaitingForIt) {
    BoardSearch search(Threaded());
    search.Start(BigBoard());
}

TEST(BoardSearch, ABoardBeyondTheBoundIsUndecided) {
    SearchSettings settings = Threaded();
    settings.maxStates = 5;
    BoardSearch search(settings);
    search.Start(BigBoard());
    ASSERT_GT(PollUntilAnswered(search), 0);
    EXPECT_EQ(search.Answer()->kind, Kind::Unknown);
}

}  // namespace
}  // namespace sw::rules
