// The board controller of the home scene: spawns the level that the unlocked
// counter names, keeps the board state, presents every move (tile looks, the
// avatar's travel, the move counter, the tutorial hint), declares the win and
// publishes StartNewLevel, HasMove and ShowResult. The level flow (NextLevel,
// Replay, SkipLevel; level_flow.cpp) leads from one level to the next.
//
// The move rules are the rules library's MoveRules over this controller's
// BoardState; GameManager is their presenter. All work runs on the main thread
// from swipes, tween completions and delayed calls; the only per-frame work is
// collecting the search's answer.
//
// After every move the board's standing question (can it still be won, and
// how?) is asked of a BoardSearch away from the frame; Update collects the
// answer. A dead end is only told, never enforced: the level still ends by the
// rules. A hint, once the level's hint is paid, points an arrow from the
// avatar's tile along the next move of a shortest win.
//
// A missing or broken level template, or an empty `colors` list, logs an error
// naming the asset and leaves the game running: no board (swipes are ignored),
// or filled tiles in the material's authored colour.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/framework/singleton.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rules/board_rules.h"
#include "game/gameplay/rules/board_search.h"

class GameManager : public SingletonFreeAlive<GameManager>, private sw::rules::MovePresenter {
    SW_COMPONENT(GameManager)
public:
    static constexpr float kSpawnHeight = -0.1f;   // tiles wait below the board until filled
    static constexpr float kStartTileRise = 0.1f;  // seconds for the starting tile
    static constexpr float kTravelSpeed = 10.0f;   // world units per second
    static constexpr float kTravelLift = 0.1f;     // the avatar stands this far above a tile
    static constexpr float kResultDelay = 1.0f;    // real seconds from the end of a level to its result

    GameManager();

    // Authored.
    std::shared_ptr<sw::Template> tileTemplate;  // carries TileBoard and MeshRenderer
    std::shared_ptr<sw::Material> mateFill;      // shared by every filled tile; recoloured at each spawn
    sw::Handle<sw::Text> moveTxt;
    sw::Handle<sw::GameObject> tutMove;
    std::vector<sw::Handle<LevelData>> levels;  // never read
    std::vector<sw::Color> colors;
    std::shared_ptr<sw::Template> hintTemplate;  // the hint's arrow, pointing along +z before it is turned

    // The current level.
    sw::Handle<LevelData> assetLevel;
    sw::Vec2 sizeBoard;
    std::vector<sw::Handle<TileBoard>> listTiles;  // in posRoad order, index = board tile index
    std::vector<sw::Handle<SquareAdd>> squareAdds;
    sw::Handle<Player> player;
    bool hasShowRate = false;  // the rate prompt was opened in this run
    int countPlay = 0;         // NextLevel calls in this run
    // NextLevel calls that open the rate prompt, with and without a watched video.
    static constexpr int kRateAfterWatched = 2;
    static constexpr int kRateAfterPlain = 6;

    // The move operations; bound to the swipes in the home scene.
    void MoveUp() { Move(sw::rules::Direction::Up); }
    void MoveDown() { Move(sw::rules::Direction::Down); }
    void MoveLeft() { Move(sw::rules::Direction::Left); }
    void MoveRight() { Move(sw::rules::Direction::Right); }

    // The board state the rules work on (read-only outside the rules).
    const sw::rules::BoardState& Board() const { return board; }
    sw::Vec2 CurrentPos() const { return board.currentPos; }
    int Stack() const { return board.stack; }
    bool IsFinish() const { return board.isFinish; }
    bool IsMove() const { return board.isMove; }
    int NumberCondition() const { return board.numberCondition; }
    int StepMove() const { return board.stepMove; }
    const std::vector<int>& ListSteps() const { return board.listSteps; }

    // The level flow. Each ends the current level and spawns the one LevelUnlock
    // names: NextLevel after a win (an interstitial first unless isWatch, and
    // once per run the rate prompt), Replay the same level (an interstitial
    // first when one is ready), SkipLevel the following one (no interstitial).
    // Replay and SkipLevel never count towards the rate prompt.
    void NextLevel(bool isWatch);
    void Replay();
    void SkipLevel();

    // How boards are searched, set by the backend before the home scene loads:
    // a worker thread on the desktop, slices of the frame where there are no threads.
    static void SetSearchSettings(const sw::rules::SearchSettings& settings);
    static constexpr int kHintPrice = 100;    // coins, when no video is ready
    static constexpr int kWinReward = 50;     // coins a won level owes; the result panel pays them
    static constexpr float kGiftStep = 0.2f;  // the gift bar's fill per win; the result panel shows it

    // The answer for the board on screen: none while a search runs (or when no
    // board is playable), else whether and how it can still be won.
    const std::optional<sw::rules::SearchAnswer>& SearchAnswer() const;
    bool SearchPending() const;
    bool IsDeadEnd() const;
    // A level's hint is paid once and then free until the level ends.
    bool HintPaid() const { return hintPaid; }
    void PayHint() { hintPaid = true; }
    // Points the arrow along the next move of a shortest win, now or as soon as
    // the answer is known; nothing from a dead end or a finished board.
    void ShowHint();

    void Start() override { PlayGame(); }
    void Update() override;
    void OnDestroy() override;

private:
    void Move(sw::rules::Direction d);
    void PlayGame();
    void SpawnBoard(int level);
    void Clear();
    // Ends the level with nothing spawned (a missing or broken template).
    void SpawnFailed();
    void PublishResultLater(bool isWin);

    // Presentation of a move, called by the rules.
    void HideTutorial() override;
    void PublishHasMove() override;
    void OnAnimMove(sw::Vec3 euler) override;
    void ShowCounter(int n) override;
    void TakePickup(int tileIndex) override;
    void AvatarAddStack(int n) override;
    void AvatarPlaceStack() override;
    void ShowTileFilled(int tileIndex) override;
    void TravelTo(int tileIndex, sw::Callback<void()> onComplete) override;
    void OnAnimLose() override;
    void DelayedLoseResult() override;
    void OnAnimIdle() override;
    void WinGame() override;

    TileBoard* TileAt(int tileIndex) const;

    // Builds the read-ahead template hidden, with one tile per walkable cell, so
    // that its spawn only wakes them; a failure is left for the spawn to report.
    // One piece a call (the level's objects, then its tiles a few tens at a time);
    // true once nothing is left to build.
    bool BuildAhead(int templateNumber);
    // The copy built ahead of `tmpl`, woken; null when there is none.
    sw::GameObject* TakeAhead(const std::shared_ptr<sw::Template>& tmpl);
    // A tile built ahead, moved under `parent` (which wakes it); null when none is left.
    sw::GameObject* TakeAheadTile(sw::Transform* parent);
    void DropAhead();

    // Spawns LevelUnlock after an interstitial when one is ready, else at once.
    void SpawnAfterInterstitial();

    // Asks about the board as it will stand once the move under way arrives.
    void AskAboutBoard();
    void PlaceHintArrow(sw::rules::Direction d);
    void HideHintArrow();

    sw::rules::BoardState board;
    std::unique_ptr<sw::rules::BoardSearch> search;
    sw::rules::BoardState atRest;  // the board handed to the search, kept so a move copies into its memory
    int64_t searchFrom = 0;        // the first frame whose Update may run a slice of the search
    bool hintPaid = false;
    bool hintWanted = false;  // shown when the pending answer arrives
    bool deadEndTold = false;
    sw::Handle<sw::GameObject> hintArrow;
    sw::Tween resultCall;  // the pending result of the level on the board
    bool resultIsWin = false;
    int preloadTemplate = -1;  // the next level's template, read ahead once preloadFrame is reached
    int64_t preloadFrame = 0;
    int buildTemplate = -1;  // read ahead, built in the quiet frames that follow
    struct Ahead {
        std::shared_ptr<sw::Template> level, tile;  // what the copies were made from
        sw::Handle<sw::GameObject> copy;            // the level, inactive
        sw::Handle<sw::GameObject> tiles;           // an inactive holder of its tiles
        bool rootActive = true;                     // the level root's authored flag
    } ahead;
    sw::rules::MoveRules rules;
    // What the move under way did, for a watcher of the board.
    bool watched = false;
    MoveRecord moveRecord;
};
