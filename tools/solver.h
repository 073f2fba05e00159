// The level tool works with the game's own solver, under its own namespace.
#pragma once
#include "game/gameplay/rules/solver.h"

namespace sw::tools {
using rules::kMaxSolverTiles;
using rules::Replay;
using rules::SolutionText;
using rules::Solve;
using rules::SolveOptions;
using rules::SolveResult;
}  // namespace sw::tools
