// What a bot may ask of the running game, never making anything to answer:
// the board's rules state and whether a slide is playing, and for a shown
// panel the button that leads on along the plain way through the game. The
// rules core and its solver come with it: a bot plans with the game's own rules.
#pragma once
#include <string>

#include "game/gameplay/rules/board_rules.h"
#include "game/gameplay/rules/solver.h"

// The board as the rules see it, or null before a board controller exists.
const sw::rules::BoardState* CurrentBoard();
// A slide is playing: a swipe now would not be taken.
bool BoardMoving();
// The plain way on from a panel (by its type name), as a `Type.field` widget the
// headless tap resolves: next on the result, give up the gift, maybe later on the
// rate prompt, OK on the notices. Empty for a panel that needs no answer.
std::string PlainWayOn(const std::string& panel);
