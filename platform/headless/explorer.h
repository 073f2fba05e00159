// The random explorer (`stackway --headless --explore MINUTES --seed S`): a
// careless player for that many virtual minutes. It presses whatever the UI
// reports as pressable (UI::Pressables, never a list of screens), taps at
// random points, presses keys, swipes, watches or closes ads, turns the phone,
// and quits and starts again from the same data folder at any frame.
//
// After every frame it checks what must hold whatever the player does:
//   - never stuck: something to act on (a pressable widget or a playable board)
//     within stuckSeconds;
//   - the in-game panel is up whenever the board is playable and nothing else is;
//   - a result panel only after a level ended, a gift panel only from a full bar;
//   - every change of the coin balance has a cause the explorer saw (a level's
//     reward, a rewarded video, a gift, a purchase, the shop's S key), and the
//     stored balance equals that ledger after every restart;
//   - an item is owned only after a purchase that charged its price, a video
//     unlock or a claimed gift;
//   - no error in the log.
// The first break ends the run with the seed, the frame and a script in the
// headless script format that replays the run to that frame.
//
// Everything it does comes from its own generator seeded by S and from the game
// it observes, so a seed always plays the same run.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "engine/core/callback.h"
#include "platform/headless/headless_options.h"

namespace sw::headless {

struct ExploreFigures {
    int64_t frames = 0;
    int64_t taps = 0;    // on pressable widgets
    int64_t misses = 0;  // taps at random points
    int64_t keys = 0;
    int64_t swipes = 0;
    int64_t adActions = 0;  // ad watch / ad close
    int64_t resizes = 0;
    int64_t restarts = 0;
    int64_t ledger = 0;  // coin changes and item grants accounted for
    int64_t wins = 0;
};

struct ExploreResult {
    ExploreFigures figures;
    bool found = false;
    std::string finding;  // what broke
    int64_t frame = 0;    // the frame it broke in, counted from the first start
    double time = 0;      // its virtual time
    std::string script;   // replays the run up to that frame
};

// Runs the explorer on the headless backend. The data folder is --data (created
// when missing) or a fresh temporary one. Figures and any finding go to `err`;
// returns 0, 3 for a finding, or the boot's exit code.
int RunExplore(const HeadlessOptions& options, const std::string& exeDir, std::ostream& err);

// The same, for tests: the result instead of an exit code (found is false and
// finding says why when the game does not start). `meddle` runs before every
// frame, after the explorer's own input, with the frame's virtual time: a test
// breaks the game through it to see the break found.
ExploreResult Explore(const HeadlessOptions& options, const std::string& exeDir, std::ostream& err,
                      Callback<void(double frameTime)> meddle = {});

}  // namespace sw::headless
