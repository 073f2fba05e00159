// Time to an answer of the game's hint and dead-end search on the largest
// shipped levels, from the start and from states along the way, with the memory
// the search holds at its end. A plain program, so the same source measures the
// desktop build and, compiled to WebAssembly, the web build:
//   build/release/bench/hint_figures [ASSETS_DIR]
//   bench/hint_figures_web.sh          (em++ and node)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "game/gameplay/rules/solver.h"
#include "tools/level_file.h"

namespace {

using namespace sw;
using Clock = std::chrono::steady_clock;

struct Sample {
    double ms = 0;
    size_t states = 0;
    size_t bytes = 0;
    bool winnable = false;
};

// The search the game runs after a move: breadth first to the first win.
Sample Measure(const rules::BoardState& board) {
    rules::SolveOptions o;
    o.firstWin = true;
    o.maxStates = 1'500'000;  // the game's bound
    const auto t0 = Clock::now();
    rules::Search search(board, o);
    while (!search.Step(4096)) {
    }
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.states = search.Result().states;
    s.bytes = search.MemoryBytes();
    s.winnable = search.Result().status == rules::SolveResult::Status::Solved;
    return s;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void Report(const char* what, int level, const std::vector<Sample>& samples) {
    std::vector<double> ms;
    size_t states = 0, bytes = 0, dead = 0;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        states = std::max(states, s.states);
        bytes = std::max(bytes, s.bytes);
        dead += s.winnable ? 0 : 1;
    }
    std::printf(
        "level %d %-6s n=%3zu  median %8.2f ms  p99 %8.2f ms  max states %7zu  max memory %6.1f MB  dead "
        "ends %zu\n",
        level, what, samples.size(), Quantile(ms, 0.5), Quantile(ms, 0.99), states, bytes / 1048576.0, dead);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string assets = argc > 1 ? argv[1] : STACKWAY_ASSETS_DIR;
    for (int level : {70, 74}) {
        tools::TemplateCache templates(assets);
        tools::LevelFile file;
        std::string error;
        if (!tools::ReadLevelFile(assets + "/Levels/Level" + std::to_string(level) + ".json", templates, file,
                                  error)) {
            std::fprintf(stderr, "hint_figures: %s\n", error.c_str());
            return 1;
        }
        rules::BoardState start = file.Spawn();
        start.IndexTiles();
        std::vector<Sample> fromStart;
        for (int i = 0; i < 15; ++i) fromStart.push_back(Measure(start));
        Report("start", level, fromStart);

        // States a player reaches: random swipes that neither end the level nor do nothing.
        std::mt19937 rng(static_cast<unsigned>(level));
        std::vector<Sample> mid;
        while (mid.size() < 100) {
            rules::BoardState b = start;
            const int moves = 1 + static_cast<int>(rng() % 20);
            for (int m = 0, tries = 0; m < moves && tries < 64; ++tries) {
                rules::BoardState next = b;
                rules::PlayMove(next, rules::kDirections[rng() % 4]);
                if (next.isFinish || next.listSteps.empty() || next.numberCondition <= 0) continue;
                b = next;
                ++m;
            }
            mid.push_back(Measure(b));
        }
        Report("mid", level, mid);
    }
    return 0;
}
