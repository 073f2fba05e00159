// The autoplay bot (`stackway --headless --autoplay N`): plays N levels by
// itself as a player would, one real swipe at a time through the input layer,
// the moves worked out by the level tool's solver on the spawned board, or
// (`hints`) each one asked of the in-game hint button, as a player would: the
// first hint of a level paid by watching its video (or with coins when none
// is ready), then the arrow's move swiped.
//
// A level counts once it is won and its successor has spawned. The bot stops
// with a reason when a level cannot be solved, a swipe is not taken, a level is
// lost, or nothing happens for too long.
//
// Screens: the front end reports each panel shown (PanelShown) and lends its
// tap (AutoplayOptions::tap, the script's `tap Type.field`); the bot answers
// each panel with its tap in kPanelTaps, retrying until the button is there.
// Where a result screen does not exist yet, the front end leads a finished
// level on by itself (ResultAutoAdvance).
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "game/gameplay/rules/board_rules.h"

class GameManager;

namespace sw::headless {

// The plain way through each screen, by the authored field of the button.
struct PanelTap {
    const char* panel;
    const char* widget;
};
inline constexpr PanelTap kPanelTaps[] = {
    {"ResultPanel", "ResultPanel.buttonNext"},     // the plain reward, then the next level
    {"GiftPanel", "GiftPanel.buttonLoseIt"},       // give the gift up
    {"RateUI", "RateUI.maybe"},                    // maybe later
    {"EnoughGoldPopup", "EnoughGoldPopup.buttonOK"},
    {"AdNotReady", "AdNotReady.buttonOk"},
};

struct AutoplayOptions {
    int levels = 1;
    int reportEvery = 1000;         // levels between memory reports
    double stallSeconds = 30;       // virtual seconds without progress before giving up
    // Taps a widget by its `Type.field` path; false when it is not there (yet).
    // Empty until the screens exist.
    std::function<bool(const std::string& widget)> tap;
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
    Handle<GameManager> gm_;  // found once per board controller, not every frame
    ScopedConnection hinted_;
    bool hintTapped_ = false;
    bool hintShown_ = false;
    rules::Direction hint_ = rules::Direction::Up;
};

}  // namespace sw::headless
