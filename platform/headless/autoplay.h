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
//
// With `rewards` the bot also spends and earns as players do, each choice drawn
// from its own generator (`seed`), so a seed always makes the same choices: it
// takes the x5 video, claims a full bar's gift by video or gives it up, loses
// levels on purpose and skips them by video (or replays them when no video is
// ready), and visits the shop before a level's first move to buy what it can
// afford or unlock an item by video. A video that does not come leaves it on the
// plain way. The backend checks the coin and item ledger (GameInvariants) as it
// plays.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/io/json.h"
#include "game/assembly/game_query.h"

class GameWatch;

namespace sw::headless {

struct AutoplayOptions {
    int levels = 1;
    int reportEvery = 1000;    // levels between memory reports
    double stallSeconds = 30;  // virtual seconds without progress before giving up
    // Taps a widget; false when it cannot be pressed (yet).
    bool (*tap)(GameObject* widget) = nullptr;
    bool hints = false;
    bool rewards = false;
    uint64_t seed = 1;  // of the rewards' choices
};

// What the bot chose with `rewards`, each counted once it took effect.
struct AutoplayChoices {
    int x5 = 0;            // won levels paid by the video
    int giftsClaimed = 0;  // by video
    int giftsLost = 0;
    int skipped = 0;       // lost levels passed by video
    int replays = 0;       // lost levels played again
    int bought = 0;        // items bought with coins
    int unlocked = 0;      // items unlocked by video
    int videosMissed = 0;  // asked for and never shown: the plain way instead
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
    int levelsWon() const { return won_ + choices_.skipped; }  // skipped levels count as passed
    size_t swipes() const { return swipes_; }
    const AutoplayChoices& choices() const { return choices_; }

    static long ResidentKiB();  // of this process; 0 where unknown

private:
    enum class Phase { WaitSpawn, Plan, Play, WaitResult };
    enum class Shop { None, Open, Browse, Leave, Done };
    void OnEvent(const sw::Json& event);
    void OnSpawn(int level);
    void OnHasMove();
    void OnResult(bool isWin);
    // The hint way: false while the move is still being asked for.
    bool NextHintedMove(rules::Direction& d);
    // The top pending panel: its plain way, or with rewards the way the bot chose.
    void GoOn();
    // A visit to the shop before the level's first move; true while it lasts.
    bool VisitShop();
    // Swipes that lose the board, or empty when a few random walks find none.
    std::vector<rules::Direction> LosingMoves(const rules::BoardState& board);
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    bool Tap(GameObject* widget);
    static bool AdShowing();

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
    struct Pending {
        std::string panel;
        double draw;   // the panel's choice, from the generator as it showed
        double shown;  // when
        // A video its choice asked for: watched once it shows; the plain way
        // when it never shows. Its count goes up when the panel goes.
        double videoAsked = -1;
        int* count = nullptr;
    };
    std::vector<Pending> panelsPending_;
    BoardQuery board_;
    ScopedConnection hinted_;
    bool hintTapped_ = false;
    bool hintShown_ = false;
    rules::Direction hint_ = rules::Direction::Up;

    // Rewards.
    std::mt19937_64 rng_;
    AutoplayChoices choices_;
    bool loseThis_ = false;  // this level is lost on purpose
    bool lost_ = false;      // the last result was a loss
    bool resultWin_ = false;
    bool wantX5_ = false, wantClaim_ = false;
    double videoSeen_ = -1;  // a rewarded video was last on screen
    double lastLook_ = -1;   // at the pending panels
    Shop shop_ = Shop::None;
    double shopVideo_ = -1;  // an unlock's video asked for
    double shopSince_ = 0;
    bool shopTabbed_ = false;
    int shopPrice_ = -1;  // of the item tapped, 0 for a video unlock

    std::unique_ptr<GameWatch> game_;  // last: it calls into the members above
};

}  // namespace sw::headless
