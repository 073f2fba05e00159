// The autoplay bot (`stackway --headless --autoplay N`): plays N levels by
// itself as a player would, one real swipe at a time through the input layer,
// the moves worked out by the rules' solver on the spawned board, or
// (`hints`) each one asked of the in-game hint button, as a player would: the
// first hint of a level paid by watching its video (or with coins when none
// is ready), then the arrow's move swiped.
//
// A level counts once it is won and its successor has spawned. The bot stops
// with a reason when a level cannot be solved, a swipe is not taken, a level is
// lost, or nothing happens for too long.
//
// Screens: the front end reports each panel shown (PanelShown) and lends its
// tap (AutoplayOptions::tap); the bot asks the game for each panel's plain way
// on and taps it once the UI reports it pressable.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "game/assembly/game_query.h"

class GameWatch;

namespace sw::headless {

struct AutoplayOptions {
    int levels = 1;
    int reportEvery = 1000;    // levels between memory reports
    double stallSeconds = 30;  // virtual seconds without progress before giving up
    // Taps a widget; false when it cannot be pressed (yet).
    std::function<bool(GameObject* widget)> tap;
    bool hints = false;
};

class Autoplay {
public:
    // Listens on the event bus from now on; `report` gets one line per
    // reportEvery levels (levels won, virtual time, resident memory).
    Autoplay(AutoplayOptions options, std::ostream& report);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Runs before each frame, with the virtual time the frame reaches; sends at most one swipe.
    void BeforeFrame(double now);
    // A panel was shown (its type name): the bot taps its way through it.
    void PanelShown(const std::string& panel);

    void Fail(const std::string& why);  // the first reason given is kept
    bool done() const { return done_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    int levelsWon() const { return won_; }
    size_t swipes() const { return swipes_; }

    static long ResidentKiB();  // of this process; 0 where unknown

private:
    enum class Phase { WaitSpawn, Plan, Play, WaitResult };
    void OnEvent(const nlohmann::ordered_json& event);
    void OnSpawn(int level);
    void OnHasMove();
    void OnResult(bool isWin);
    // The hint way: false while the move is still being asked for.
    bool NextHintedMove(rules::Direction& d);

    AutoplayOptions options_;
    std::ostream& report_;
    Phase phase_ = Phase::WaitSpawn;
    std::vector<rules::Direction> plan_;
    size_t nextMove_ = 0;
    int level_ = -1;
    int won_ = 0;
    size_t swipes_ = 0;
    int movesSeen_ = 0, movesSent_ = 0;
    double now_ = 0, lastProgress_ = 0;
    bool done_ = false;
    std::string failure_;
    std::map<std::string, std::vector<rules::Direction>> solved_;  // by board, so repeats cost nothing
    std::vector<std::string> panelsPending_;
    BoardQuery board_;
    ScopedConnection hinted_;
    bool hintTapped_ = false;
    bool hintShown_ = false;
    rules::Direction hint_ = rules::Direction::Up;
    std::unique_ptr<GameWatch> game_;  // last: it calls into the members above
};

}  // namespace sw::headless
