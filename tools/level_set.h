// The shipped level set as a whole: the avatar's column capacity, check over
// templates 0..74, per-level statistics with the measured difficulty, and the
// seeded generator of candidate levels.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/level_file.h"
#include "tools/solver.h"

namespace sw::tools {

inline constexpr int kDefaultColumnCapacity = 20;

// Cube entries of the Player component's `cubes` in Templates/Player.json, or
// 20 when the template has none yet (`note` then says so).
int ColumnCapacity(TemplateCache& templates, std::string& note);

// One number for how hard a solved level is: the shortest solution's length,
// raised by the share of dead-end states and lowered when many shortest
// solutions exist. See level_set.cpp for the formula.
double Difficulty(const SolveResult& r);

struct LevelStats {
    int number = 0;
    int tiles = 0;
    int pickups = 0;
    int width = 0, height = 0;
    SolveResult solve;
    double difficulty = 0;
};

// Reports progress as (done, total, label); may be empty.
using Progress = std::function<void(int done, int total, const std::string& label)>;

struct CheckReport {
    std::vector<std::string> failures;  // one line each
    std::vector<LevelStats> levels;     // those that loaded
    size_t statesExplored = 0;
    std::string note;  // e.g. the assumed capacity
};

// Templates 0..74 in `levelsDir`: exist, load, keep every invariant, carry current
// derived fields, are solvable, and never need more cubes than the column holds.
CheckReport CheckLevels(const std::string& levelsDir, TemplateCache& templates, const SolveOptions& options,
                        const Progress& progress = {});

struct GenerateOptions {
    std::uint64_t seed = 1;
    double target = 10;         // difficulty to aim for
    int width = 5, height = 6;  // the carving area; the board may come out smaller
    int segments = 6;           // slides of the designed solution
    int gap = 5;                // mean new tiles between pick-ups (0: no pick-ups)
    int slack = 0;              // spare cubes beyond what the designed solution needs
    int tries = 40;             // candidates to draw; the closest to target wins
    std::string name = "Level";
    int capacity = kDefaultColumnCapacity;
    size_t maxStates = 400'000;
};

struct GeneratedLevel {
    Json doc;  // the template, derived fields written
    LevelStats stats;
};

// Deterministic for given options. False with `error` when no candidate is usable.
bool GenerateLevel(const GenerateOptions& options, TemplateCache& templates, GeneratedLevel& out,
                   std::string& error, const Progress& progress = {});

}  // namespace sw::tools
