// The autoplay bot.
#include "platform/headless/autoplay.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/assembly/game_watch.h"
#include "sdk/admediation/admediation.h"

namespace sw::headless {
namespace {

// The identity the bot's listeners are registered under; no game listener uses it.
constexpr int32_t kAutoplayListener = 0x4a07b07;

// How often each reward choice is taken.
constexpr double kLoseChance = 0.1;   // a level lost on purpose
constexpr double kShopChance = 0.15;  // a shop visit before a level's first move
constexpr double kX5Chance = 0.3;
constexpr double kClaimChance = 0.5;
constexpr double kTrailsChance = 0.5;  // the shop's second tab
// A video asked for and not on screen for this long (or its panel still up this
// long after it played) did not come: the plain way instead. Longer than a
// panel's wait between its reward and its leaving.
constexpr double kVideoPatience = 3;
constexpr double kShopSettle = 0.3;  // after a tap in the shop, before the next
// A panel is looked at before it is pressed: a press in the frame it shows would
// land before its buttons are bound.
constexpr double kReaction = 0.1;
// Panels are looked at this often, not every frame: each look lays the UI out.
constexpr double kLookEvery = 0.05;

SwipeDirection ToSwipe(rules::Direction d) {
    switch (d) {
        case rules::Direction::Up:
            return SwipeDirection::Up;
        case rules::Direction::Down:
            return SwipeDirection::Down;
        case rules::Direction::Left:
            return SwipeDirection::Left;
        case rules::Direction::Right:
            return SwipeDirection::Right;
    }
    return SwipeDirection::Up;
}

// Levels past 74 repeat earlier templates: one solve per distinct board.
std::string BoardKey(const rules::BoardState& b) {
    std::ostringstream k;
    k << b.currentPos.x << ',' << b.currentPos.y << ';' << b.stack << ';';
    for (const auto& t : b.tiles)
        k << t.posTile.x << ',' << t.posTile.y << ',' << t.addStack << ',' << t.isFill << ';';
    return k.str();
}

}  // namespace

Autoplay::Autoplay(AutoplayOptions options, std::ostream& report)
    : options_(std::move(options)),
      report_(report),
      rng_(options_.seed),
      game_(std::make_unique<GameWatch>(kAutoplayListener, GameWatch::Events,
                                        [this](const char*, const sw::Json& e) { OnEvent(e); })) {
    if (options_.hints)
        hinted_ = board_.OnHint([this](rules::Direction d) {
            hint_ = d;
            hintShown_ = true;
        });
}

Autoplay::~Autoplay() = default;

void Autoplay::OnEvent(const sw::Json& e) {
    const std::string& name = e["name"].get_ref<const std::string&>();
    if (name == "StartNewLevel")
        OnSpawn(e["levelStart"].get<int>());
    else if (name == "HasMove")
        OnHasMove();
    else if (name == "ShowResult")
        OnResult(e["isWin"].get<bool>());
}

long Autoplay::ResidentKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void Autoplay::Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

void Autoplay::OnSpawn(int level) {
    if (done_ || failed()) return;
    lastProgress_ = now_;
    const bool replayed = lost_ && level == level_;
    if (lost_) {
        lost_ = false;
        ++(replayed ? choices_.replays : choices_.skipped);
    }
    // The run ends on the successor of the last level passed, before it is played.
    if (levelsWon() >= options_.levels) {
        done_ = true;
        return;
    }
    // A replayed level is won: a level lost on purpose is lost once.
    loseThis_ = options_.rewards && !options_.hints && !replayed && Chance(kLoseChance);
    shop_ = options_.rewards && Chance(kShopChance) ? Shop::Open : Shop::None;
    shopSince_ = now_;
    level_ = level;
    phase_ = Phase::Plan;  // the board is read on the next frame, once the spawn has settled
}

void Autoplay::OnHasMove() {
    ++movesSeen_;
    lastProgress_ = now_;
}

void Autoplay::OnResult(bool isWin) {
    if (done_ || failed()) return;
    lastProgress_ = now_;
    resultWin_ = isWin;
    if (!isWin && loseThis_) {
        loseThis_ = false;
        lost_ = true;
        phase_ = Phase::WaitSpawn;
        return;
    }
    if (!isWin) {
        Fail(options_.hints
                 ? "level " + std::to_string(level_) + " was lost after " + std::to_string(movesSent_) +
                       " hinted moves"
                 : "level " + std::to_string(level_) + " was lost after " + std::to_string(nextMove_) +
                       " of the solver's " + std::to_string(plan_.size()) + " moves");
        return;
    }
    ++won_;
    phase_ = Phase::WaitSpawn;
    if (options_.reportEvery > 0 && won_ % options_.reportEvery == 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "autoplay: %d levels won, %.0f virtual s, %zu swipes, resident %ld KiB", won_, now_,
                      swipes_, ResidentKiB());
        report_ << line << std::endl;
    }
}

void Autoplay::PanelShown(const std::string& panel) {
    if (HasWayOn(panel))
        panelsPending_.push_back({panel, std::uniform_real_distribution<double>(0, 1)(rng_), now_});
}

bool Autoplay::AdShowing() {
    return sw::admediation::AdMediation::Showing().kind != sw::admediation::ShowState::Kind::None;
}

bool Autoplay::Tap(GameObject* widget) {
    if (!widget || !options_.tap || !options_.tap(widget)) return false;
    lastProgress_ = now_;
    return true;
}

void Autoplay::GoOn() {
    // Panels that went, their way taken by the bot's video or by the game (a result
    // panel leaving from under a gift): nothing more to tap on them.
    for (size_t i = panelsPending_.size(); i-- > 0;)
        if (!HasWayOn(panelsPending_[i].panel)) {
            if (panelsPending_[i].videoAsked >= 0 && panelsPending_[i].count) ++*panelsPending_[i].count;
            panelsPending_.erase(panelsPending_.begin() + static_cast<std::ptrdiff_t>(i));
            lastProgress_ = now_;
        }
    if (panelsPending_.empty() || AdShowing()) return;
    Pending& top = panelsPending_.back();
    if (now_ - top.shown < kReaction) return;
    if (top.videoAsked >= 0) {
        if (now_ - std::max(top.videoAsked, videoSeen_) < kVideoPatience) return;
        ++choices_.videosMissed;
        top.videoAsked = -1;
        top.draw = 1;  // the plain way from now on
    }
    const bool videoReady = sw::admediation::AdMediation::IsRewardedVideoAvailable();
    GameObject* way = nullptr;
    int* count = nullptr;
    bool video = false;
    if (options_.rewards) {
        if (lost_) {
            // A lost level: skipped by video, or replayed once the panel offers it.
            GameObject* skip = top.draw < 1 && videoReady ? PressableChoice(Choice::SkipLevel) : nullptr;
            way = skip ? skip : PressableChoice(Choice::Replay);
            video = skip != nullptr;
        } else if (GameObject* claim = PressableChoice(Choice::ClaimGift); claim && top.draw < kClaimChance) {
            if (videoReady) way = claim, count = &choices_.giftsClaimed, video = true;
        } else if (GameObject* x5 = PressableChoice(Choice::VideoReward); x5 && top.draw < kX5Chance) {
            if (videoReady) way = x5, count = &choices_.x5, video = true;
        }
    }
    if (!way) way = PressableWayOn(top.panel);
    if (way && way == PressableChoice(Choice::LoseGift)) count = &choices_.giftsLost;
    if (!Tap(way)) return;
    if (video) {
        top.videoAsked = videoSeen_ = now_;
        top.count = count;
        return;
    }
    if (count) ++*count;
    panelsPending_.pop_back();
}

bool Autoplay::VisitShop() {
    switch (shop_) {
        case Shop::None:
            return false;
        case Shop::Done:
            return now_ - shopSince_ < kShopSettle;
        case Shop::Open:
            if (Tap(PressableChoice(Choice::OpenShop))) {
                shop_ = Shop::Browse;
                shopSince_ = now_;
                shopTabbed_ = false;
            } else if (now_ - shopSince_ > kVideoPatience) {
                shop_ = Shop::None;  // the button never came
            }
            return true;
        case Shop::Browse: {
            if (now_ - shopSince_ < kShopSettle) return true;
            if (!shopTabbed_) {
                shopTabbed_ = true;
                if (Chance(kTrailsChance) && Tap(PressableChoice(Choice::TrailsTab))) {
                    shopSince_ = now_;
                    return true;
                }
            }
            const bool videoReady = sw::admediation::AdMediation::IsRewardedVideoAvailable();
            std::vector<ShopOffer> affordable;
            for (const ShopOffer& o : PressableOffers())
                if (o.price > 0 ? o.price <= Coins() : videoReady) affordable.push_back(o);
            if (!affordable.empty()) {
                const ShopOffer& o = affordable[rng_() % affordable.size()];
                if (Tap(o.button)) {
                    if (o.price > 0)
                        ++choices_.bought;
                    else
                        shopVideo_ = videoSeen_ = now_;
                }
            }
            shop_ = Shop::Leave;
            shopSince_ = now_;
            return true;
        }
        case Shop::Leave:
            if (shopVideo_ >= 0) {
                if (now_ - std::max(shopVideo_, videoSeen_) <
                    kShopSettle + (videoSeen_ > shopVideo_ ? 0 : kVideoPatience))
                    return true;
                ++(videoSeen_ > shopVideo_ ? choices_.unlocked : choices_.videosMissed);
                shopVideo_ = -1;
            }
            if (now_ - shopSince_ < kShopSettle) return true;
            if (Tap(PressableChoice(Choice::LeaveShop))) {
                shop_ = Shop::Done;
                shopSince_ = now_;
            }
            return true;
    }
    return true;
}

std::vector<rules::Direction> Autoplay::LosingMoves(const rules::BoardState& board) {
    for (int walk = 0; walk < 8; ++walk) {
        std::vector<rules::Direction> moves;
        for (int i = 0; i < 40; ++i) {
            moves.push_back(rules::kDirections[rng_() % 4]);
            const std::string outcome = rules::Replay(board, moves);
            if (outcome.rfind("lost", 0) == 0) return moves;
            if (outcome == "won") break;
        }
    }
    return {};
}

void Autoplay::BeforeFrame(double now) {
    now_ = now;
    if (done_ || failed()) return;
    // A panel's button may appear some time after the panel (a reveal, an ad's close button):
    // keep tapping until it is there. The panel shown last is on top (the gift over the
    // result), so its button goes first.
    // The bot's own videos (x5, a gift, a skip, an unlock, a hint) are watched to the end.
    if (sw::admediation::AdMediation::Showing().kind == sw::admediation::ShowState::Kind::RewardedVideo) {
        videoSeen_ = now;
        if (sw::admediation::AdMediation::Watch()) lastProgress_ = now;
    }
    if (!panelsPending_.empty() && now - lastLook_ >= kLookEvery) {
        lastLook_ = now;
        GoOn();
    }
    if (now - lastProgress_ > options_.stallSeconds) {
        std::string what = phase_ == Phase::WaitSpawn
                               ? (won_ == 0 ? "no level was spawned" : "the next level never spawned")
                           : phase_ == Phase::WaitResult ? "the result never came"
                                                         : "a swipe was not taken";
        if (!panelsPending_.empty()) what += " (waiting to go on from " + panelsPending_.front().panel + ")";
        if (shop_ != Shop::None && shop_ != Shop::Done) what += " (in the shop)";
        Fail("level " + std::to_string(level_) + ": " + what + " within " +
             std::to_string(int(options_.stallSeconds)) + " virtual seconds");
        return;
    }
    if (phase_ != Phase::Plan && phase_ != Phase::Play) return;
    const rules::BoardState* board = board_.Board();
    if (phase_ == Phase::Plan && options_.hints) {
        if (!board) return Fail("level " + std::to_string(level_) + ": no board controller");
        movesSent_ = movesSeen_ = 0;
        hintTapped_ = hintShown_ = false;
        phase_ = Phase::Play;
        return;
    }
    if (phase_ == Phase::Plan) {
        if (!board) return Fail("level " + std::to_string(level_) + ": no board controller");
        const std::string key = BoardKey(*board);
        auto it = solved_.find(key);
        if (it == solved_.end()) {
            const rules::SolveResult r = rules::Solve(*board);
            if (r.status != rules::SolveResult::Status::Solved)
                return Fail("level " + std::to_string(level_) + " cannot be won: " + r.reason);
            it = solved_.emplace(key, r.solution).first;
        }
        plan_ = it->second;
        if (loseThis_) {
            std::vector<rules::Direction> lose = LosingMoves(*board);
            if (lose.empty())
                loseThis_ = false;  // no loss within reach: won instead
            else
                plan_ = std::move(lose);
        }
        nextMove_ = 0;
        movesSent_ = movesSeen_ = 0;
        phase_ = Phase::Play;
        return;
    }
    if (phase_ != Phase::Play || !board) return;
    // One swipe at a time: the last one was taken and its slide has ended.
    if (movesSeen_ < movesSent_ || board_.Moving()) return;
    // An ad or a panel over the board takes the swipe: those go first.
    if (AdShowing() || !panelsPending_.empty()) return;
    if (movesSent_ == 0 && VisitShop()) return;
    if (options_.hints) {
        if (board->numberCondition <= 0) {
            phase_ = Phase::WaitResult;
            return;
        }
        rules::Direction d;
        if (!NextHintedMove(d)) return;
        Input::Swipe(ToSwipe(d));
        ++movesSent_;
        ++swipes_;
        return;
    }
    if (nextMove_ >= plan_.size()) {
        phase_ = Phase::WaitResult;
        return;
    }
    Input::Swipe(ToSwipe(plan_[nextMove_++]));
    ++movesSent_;
    ++swipes_;
}

bool Autoplay::NextHintedMove(rules::Direction& d) {
    if (hintShown_) {
        hintShown_ = hintTapped_ = false;
        d = hint_;
        return true;
    }
    if (!hintTapped_) {
        GameObject* hint = board_.HintButton();
        hintTapped_ = hint && options_.tap && options_.tap(hint);
        if (hintTapped_) lastProgress_ = now_;
        return false;
    }
    // The hint's video, once it is on screen, watched to the end.
    if (sw::admediation::AdMediation::Watch()) lastProgress_ = now_;
    return false;
}

}  // namespace sw::headless
