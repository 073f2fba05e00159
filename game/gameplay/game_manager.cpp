// Board controller.
#include "game/gameplay/game_manager.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/gameplay/rules/level_model.h"
#include "game/progress/player_data.h"

namespace rules = sw::rules;

namespace {
rules::SearchSettings& Settings() {
    static rules::SearchSettings settings;
    return settings;
}
// The arrow floats over the avatar's head, where its column never hides it,
// shifted a little the way it points.
constexpr float kBodyHeight = 0.6f;  // when the body does not say
constexpr float kArrowOverHead = 0.3f;
constexpr float kArrowAhead = 0.25f;
// Half a second at 60 frames a second: after the spawn's own work and its first search slices.
constexpr int64_t kPreloadAfterFrames = 30;
// Tiles built ahead in one frame: a few tens of microseconds of a quiet frame.
constexpr size_t kTilesAheadPerFrame = 32;
}  // namespace

GameManager::GameManager() : rules(board, *this) {}

void GameManager::SetSearchSettings(const rules::SearchSettings& settings) {
    Settings() = settings;
}

void GameManager::OnDestroy() {
    // Pending travels complete into this controller's board: never after it is gone.
    if (auto* p = player.Get()) sw::Tweens::Kill(p->transform());
    resultCall.Kill();
    DropAhead();
    SingletonFreeAlive<GameManager>::OnDestroy();
}

void GameManager::PlayGame() {
    SpawnBoard(PlayerData::LevelUnlock());
}

void GameManager::Move(rules::Direction d) {
    const bool accepted = !board.isFinish && !board.isMove;
    watched = accepted && !BoardWatch().moved.empty();
    moveRecord = {d, 0, {}, {}};
    rules.Move(d);
    if (accepted && !board.listSteps.empty()) AskAboutBoard();
    if (!watched) return;
    watched = false;
    moveRecord.steps = static_cast<int>(board.listSteps.size());
    BoardWatch().moved.Emit(moveRecord);
}

void GameManager::SpawnBoard(int level) {
    // 1. The fill colour of this level.
    if (!mateFill) {
        sw::Log::Error("GameManager: no fill material (mateFill) is set; filled tiles keep their look");
    } else if (colors.empty()) {
        sw::Log::Error("GameManager: the fill colour list (colors) is empty; filled tiles keep colour of {0}",
                       mateFill->path.empty() ? std::string("mateFill") : mateFill->path);
    } else {
        mateFill->color = colors[static_cast<size_t>(sw::Random::Range(0, static_cast<int>(colors.size())))];
    }
    // 2. Hint and counter.
    if (auto* t = tutMove.Get()) t->SetActive(true);
    if (auto* m = moveTxt.Get()) m->gameObject()->SetActive(true);
    // 3.
    listTiles.clear();
    // 4. The template and its live copy.
    const int number = rules::TemplateNumber(level, [](int a, int b) { return sw::Random::Range(a, b); });
    const std::string path = rules::TemplatePath(number);
    BoardWatch().spawned.Emit(level, number);
    auto tmpl = sw::Resources::Load<sw::Template>(path);
    sw::GameObject* copy = TakeAhead(tmpl);
    if (!copy && tmpl) copy = sw::Instantiate(tmpl);
    LevelData* data = copy ? copy->GetComponent<LevelData>() : nullptr;
    if (!data) {
        if (copy) {
            sw::Log::Error("GameManager: level {0} template {1} has no LevelData on its root", level, path);
            sw::Destroy(copy);
        } else {
            sw::Log::Error("GameManager: level {0} template {1} could not be loaded", level, path);
        }
        SpawnFailed();
        return;
    }
    assetLevel = data;
    // 5.
    sizeBoard = data->sizeBoard;
    squareAdds = data->squareAdds;
    player = data->player;
    std::vector<rules::PickupCell> pickups;
    for (auto& s : squareAdds)
        if (auto* p = s.Get()) pickups.push_back({p->pos, p->stack});
    board = rules::SpawnState(data->posRoad, pickups, data->playerPos, data->startStack);
    board.listSteps.reserve(board.tiles.size());  // a move's steps never outnumber the tiles
    // 6.
    if (auto* p = player.Get())
        p->SetStart(board.stack);
    else
        sw::Log::Error("GameManager: level {0} template {1} has no avatar (LevelData.player)", level, path);
    // 7. One tile per walkable cell, under the level copy.
    if (!tileTemplate) sw::Log::Error("GameManager: no tile template (tileTemplate) is set");
    for (size_t i = 0; i < data->posRoad.size(); ++i) {
        const sw::Vec2 c = data->posRoad[i];
        sw::GameObject* go = TakeAheadTile(copy->transform());
        if (!go && tileTemplate) go = sw::Instantiate(tileTemplate, copy->transform());
        TileBoard* tile = go ? go->GetComponent<TileBoard>() : nullptr;
        if (!tile) {
            if (go) sw::Log::Error("GameManager: tile template {0} has no TileBoard", tileTemplate->path);
            listTiles.emplace_back(nullptr);
            continue;
        }
        go->transform()->SetPosition({c.x, kSpawnHeight, c.y});
        tile->posTile = c;
        if (board.tiles[i].isFill) {
            if (auto* r = go->GetComponent<sw::MeshRenderer>()) r->material = mateFill;
            sw::Tweens::MoveY(go->transform(), 0, kStartTileRise);
            tile->isFill = true;
        }
        listTiles.emplace_back(tile);
    }
    if (auto* spare = ahead.tiles.Get()) sw::Destroy(spare);
    ahead.tiles.Reset();
    // 8. Pick-ups onto their tiles: the first tile on the cell; a later pick-up replaces an earlier one.
    for (auto& s : squareAdds) {
        auto* p = s.Get();
        if (!p) continue;
        const int t = board.FindTile(p->pos);
        if (t < 0) continue;
        if (auto* tile = TileAt(t)) {
            tile->addStack = p->stack;
            tile->squareAddObj = p->gameObject();
        }
    }
    // 9-11.
    hintPaid = false;
    // A move tweens the avatar once per tile it crosses and each tile it fills.
    sw::Tweens::Reserve(2 * board.tiles.size() + 8);
    // The next level's file is read while this one is played, so its spawn only builds.
    // From 75 on the template is drawn at the spawn: nothing to read ahead.
    preloadTemplate = level + 1 < rules::kTemplateCount ? level + 1 : -1;
    buildTemplate = -1;  // a build still under way was for this level or an older one
    preloadFrame = sw::Engine::Current().time().frameCount + kPreloadAfterFrames;
    AskAboutBoard();
    // The spawn frame has the whole build to draw: the search's first slice waits for the frame after.
    sw::Engine& engine = sw::Engine::Current();
    searchFrom = engine.time().frameCount + (engine.inFrame() ? 1 : 2);
    ShowCounter(board.stack);
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::StartNewLevel{level});
}

bool GameManager::BuildAhead(int templateNumber) {
    auto tmpl = sw::Resources::Load<sw::Template>(rules::TemplatePath(templateNumber));  // read: cached
    if (!tmpl || !tileTemplate) return true;
    // A replay reads the same next level again: its copy is still there.
    if (!ahead.copy || ahead.level != tmpl || ahead.tile != tileTemplate) {
        DropAhead();
        bool rootActive = true;
        sw::GameObject* copy = sw::InstantiateInactive(*tmpl, nullptr, &rootActive);
        if (!copy) return true;
        ahead = {tmpl, tileTemplate, copy, {}, rootActive};
        return false;  // the level's objects are this frame's piece
    }
    const LevelData* data = ahead.copy->GetComponent<LevelData>();
    if (!data) return true;
    sw::GameObject* tiles = ahead.tiles.Get();
    if (!tiles) {
        tiles = sw::Engine::Current().activeScene().CreateGameObject("TilesAhead");
        tiles->SetActive(false);
        ahead.tiles = tiles;
    }
    const size_t want = data->posRoad.size();
    for (size_t built = 0; tiles->transform()->children().size() < want; ++built) {
        if (built == kTilesAheadPerFrame) return false;
        if (!sw::Instantiate(tileTemplate, tiles->transform())) return true;
    }
    return true;
}

sw::GameObject* GameManager::TakeAhead(const std::shared_ptr<sw::Template>& tmpl) {
    sw::GameObject* copy = ahead.copy.Get();
    if (!copy || !tmpl || ahead.level != tmpl) return nullptr;
    ahead.copy.Reset();
    sw::Wake(copy, ahead.rootActive);
    return copy;
}

sw::GameObject* GameManager::TakeAheadTile(sw::Transform* parent) {
    auto* tiles = ahead.tiles.Get();
    if (!tiles || ahead.tile != tileTemplate || tiles->transform()->children().empty()) return nullptr;
    sw::GameObject* go = tiles->transform()->children().back()->gameObject();
    go->transform()->SetParent(parent);
    return go;
}

void GameManager::DropAhead() {
    if (auto* copy = ahead.copy.Get()) sw::Destroy(copy);
    if (auto* tiles = ahead.tiles.Get()) sw::Destroy(tiles);
    ahead = {};
}

void GameManager::SpawnFailed() {
    if (search) search->Cancel();
    assetLevel.Reset();
    player.Reset();
    squareAdds.clear();
    listTiles.clear();
    board = rules::BoardState{};
    board.isFinish = true;  // nothing to play: swipes are ignored
    if (auto* t = tutMove.Get()) t->SetActive(false);
    if (auto* m = moveTxt.Get()) m->gameObject()->SetActive(false);
}

void GameManager::Clear() {
    // A level left in the second before its result (an in-game replay) must not
    // put its result over the next one.
    resultCall.Kill();
    if (search) search->Cancel();
    hintWanted = false;
    HideHintArrow();
    board.isFinish = false;
    board.isMove = false;
    if (auto* level = assetLevel.Get()) {
        if (auto* p = player.Get()) sw::Tweens::Kill(p->transform());
        sw::Destroy(level->gameObject());
    }
}

// ---- the board's standing question -----------------------------------------

void GameManager::AskAboutBoard() {
    HideHintArrow();
    hintWanted = false;
    deadEndTold = false;
    if (!search) search = std::make_unique<rules::BoardSearch>(Settings());
    // A loss is already told by the rules; a board with nothing left to fill is won on arrival.
    if (board.isFinish || board.numberCondition <= 0) return search->Cancel();
    // A move's steps never outnumber the tiles: room for them once, at the spawn.
    if (atRest.listSteps.capacity() < board.tiles.size()) atRest.listSteps.reserve(board.tiles.size());
    atRest = board;
    atRest.isMove = false;
    atRest.listSteps.clear();
    search->Start(atRest);
}

void GameManager::Update() {
    const int64_t frame = sw::Engine::Current().time().frameCount;
    // The next level is read, then built, one piece a frame; never in a frame that
    // plays (a swipe may come in this very frame) nor in one the search slices.
    const bool quiet = !board.isMove && sw::Input::Quiet() &&
                       !(SearchPending() && Settings().mode == rules::SearchSettings::Mode::Slices);
    if (quiet && preloadTemplate >= 0 && frame >= preloadFrame) {
        if (sw::Resources::Preload<sw::Template>(rules::TemplatePath(preloadTemplate)))
            buildTemplate = preloadTemplate;
        preloadTemplate = -1;
    } else if (quiet && buildTemplate >= 0) {
        if (BuildAhead(buildTemplate)) buildTemplate = -1;
    }
    // These go on in the frames to come: a backend at rest must keep them coming.
    if (preloadTemplate >= 0 || buildTemplate >= 0 || SearchPending()) sw::Engine::Current().WantNextFrame();
    if (!search || frame < searchFrom || !search->Poll()) return;
    const auto& answer = *search->Answer();
    if (answer.kind == rules::SearchAnswer::Kind::DeadEnd && !deadEndTold) {
        deadEndTold = true;
        BoardWatch().deadEnd.Emit();
    }
    if (answer.kind == rules::SearchAnswer::Kind::Unknown)
        sw::Log::Warning(
            "GameManager: the board was too large to search ({0} states); no hint or dead end this move",
            static_cast<long long>(answer.states));
    if (hintWanted) {
        hintWanted = false;
        ShowHint();
    }
}

const std::optional<rules::SearchAnswer>& GameManager::SearchAnswer() const {
    static const std::optional<rules::SearchAnswer> none;
    return search ? search->Answer() : none;
}

bool GameManager::SearchPending() const {
    return search && search->Pending();
}

bool GameManager::IsDeadEnd() const {
    const auto& a = SearchAnswer();
    return a && a->kind == rules::SearchAnswer::Kind::DeadEnd;
}

void GameManager::ShowHint() {
    if (board.isFinish) return;
    if (SearchPending()) {
        hintWanted = true;
        return;
    }
    const auto& a = SearchAnswer();
    if (!a || a->kind != rules::SearchAnswer::Kind::Win) return;
    PlaceHintArrow(a->next);
    BoardWatch().hinted.Emit(a->next);
}

void GameManager::PlaceHintArrow(rules::Direction d) {
    // On the body, so it stands over the head however large the renderer draws the avatar.
    auto* p = player.Get();
    sw::GameObject* body = p ? p->playerObj.Get() : nullptr;
    if (!hintTemplate || !body) return;
    auto* arrow = hintArrow.Get();
    if (!arrow) {
        arrow = sw::Instantiate(hintTemplate, body->transform());
        if (!arrow) return;
        hintArrow = arrow;
    }
    float head = kBodyHeight;
    if (auto* ms = body->GetComponent<sw::MinScreenSize>()) head = ms->height;
    const sw::Vec2 step = rules::DirectionStep(d) * kArrowAhead;
    arrow->transform()->SetLocalPosition({step.x, head + kArrowOverHead, step.y});
    arrow->transform()->SetLocalEulerAngles(rules::DirectionFacing(d));
    arrow->SetActive(true);
}

void GameManager::HideHintArrow() {
    if (auto* arrow = hintArrow.Get()) arrow->SetActive(false);
}

TileBoard* GameManager::TileAt(int tileIndex) const {
    if (tileIndex < 0 || static_cast<size_t>(tileIndex) >= listTiles.size()) return nullptr;
    return listTiles[static_cast<size_t>(tileIndex)].Get();
}

void GameManager::PublishResultLater(bool isWin) {
    // `this` alone fits the call's inline storage; OnDestroy kills the call first.
    resultIsWin = isWin;
    resultCall = sw::Tweens::DelayedCall(
        kResultDelay,
        [this] {
            if (auto* m = moveTxt.Get()) m->gameObject()->SetActive(false);
            Tarn::EventDispatcher::Instance()->Dispatch(EventKey::ShowResult{resultIsWin});
        },
        true);
}

// ---- presentation of a move ------------------------------------------------

void GameManager::HideTutorial() {
    if (auto* t = tutMove.Get()) t->SetActive(false);
}

void GameManager::PublishHasMove() {
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::HasMove{});
}

void GameManager::OnAnimMove(sw::Vec3 euler) {
    if (auto* p = player.Get()) p->OnAnimMove(euler);
}

void GameManager::ShowCounter(int n) {
    if (watched) moveRecord.counter.push_back(n);
    if (auto* m = moveTxt.Get()) m->text = std::to_string(n);
}

void GameManager::TakePickup(int tileIndex) {
    if (auto* tile = TileAt(tileIndex)) tile->AddStack();
}

void GameManager::AvatarAddStack(int n) {
    if (auto* p = player.Get()) p->AddStack(n);
}

void GameManager::AvatarPlaceStack() {
    if (auto* p = player.Get()) p->PlaceStack();
}

void GameManager::ShowTileFilled(int tileIndex) {
    auto* tile = TileAt(tileIndex);
    if (!tile) return;
    tile->isFill = true;
    tile->addStack = board.tiles[static_cast<size_t>(tileIndex)].addStack;
    if (auto* r = tile->GetComponent<sw::MeshRenderer>()) r->material = mateFill;
    sw::Tweens::MoveY(tile->transform(), 0, 0);
}

void GameManager::TravelTo(int tileIndex, sw::Callback<void()> onComplete) {
    // One travel per step, after the step has settled the stack.
    if (watched) moveRecord.stacks.push_back(board.stack);
    auto* p = player.Get();
    auto* tile = TileAt(tileIndex);
    if (!p || !tile) {
        // Nothing to animate: the move still has to end.
        if (onComplete) onComplete();
        return;
    }
    const sw::Vec3 target = tile->transform()->position() + sw::Vec3{0, kTravelLift, 0};
    auto tween = sw::Tweens::Move(p->transform(), target, kTravelSpeed);
    tween.SetSpeedBased(true).SetEase(sw::Ease::OutCirc);
    if (onComplete) tween.OnComplete(std::move(onComplete));
}

void GameManager::OnAnimLose() {
    if (auto* p = player.Get()) p->OnAnimLose();
}

void GameManager::DelayedLoseResult() {
    PublishResultLater(false);
}

void GameManager::OnAnimIdle() {
    if (auto* p = player.Get()) p->OnAnimIdle();
}

void GameManager::WinGame() {
    // The stored counter can hold any int; past the last one the level stays the last.
    PlayerData::WinLevel(kWinReward, kGiftStep);
    if (auto* p = player.Get()) p->SetWin();
    PublishResultLater(true);
}
