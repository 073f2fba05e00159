// The random explorer: actions, the invariants and the replay script.
#include "platform/headless/explorer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_overlay.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/shop/shop_panel.h"
#include "game/ui/hud_system.h"
#include "game/ui/panel.h"
#include "game/ui/rate_ui.h"
#include "game/ui/result_panel.h"
#include "platform/headless/headless_game.h"
#include "platform/headless/session.h"
#include "sdk/admediation/admediation.h"

namespace sw::headless {
namespace {

// The identity the explorer's bus listeners go by; no game listener uses it.
constexpr int32_t kExplorerListener = 0x6578706c;
// The in-game panel may be down this long on a playable board (a panel closing
// and the next one opening across a frame or two), no longer.
constexpr double kIngameGrace = 1.0;
constexpr double kStuckCheckEvery = 0.5;  // virtual seconds between two looks for something to press

// Two shapes of screen, in pixels: a phone held upright and turned.
constexpr int kPortrait[2] = {720, 1280};
constexpr int kLandscape[2] = {1280, 720};

const char* const kKeys[] = {"escape", "enter", "up", "down", "left", "right", "s", "r", "m"};
const char* const kSwipes[] = {"up", "down", "left", "right"};

struct Item {
    bool skin;
    int id;
    bool operator<(const Item& o) const { return skin != o.skin ? skin : id < o.id; }
};

class Explorer {
public:
    Explorer(Session& session, const HeadlessOptions& o)
        : session_(session), rng_(o.start.seed.value_or(1)), end_(o.explore.value_or(1) * 60) {
        std::string flags = " --seed " + std::to_string(o.start.seed.value_or(1));
        if (!o.start.ads.empty()) flags += " --ads " + o.start.ads;
        if (o.start.level) flags += " --level " + std::to_string(*o.start.level);
        script_ << "# stackway --headless --explore " << *o.explore << flags << "\n"
                << "# replays with: stackway --headless --data EMPTY_FOLDER" << flags << " --script THIS_FILE\n"
                << "# (an empty data folder each time, the store is part of the run)\n";
        session.AddBeforeFrame([this](double t) { BeforeFrame(t); });
        session.OnStarted([this] { Started(); });
        logLine_ = Log::onLine().Connect([this](LogLevel level, const std::string& message) {
            if (level == LogLevel::Error) Fail("an error was logged: " + message);
        });
        prefWrite_ = PreferenceStore::onWrite().Connect([this](const std::string& key, const PrefValue& v) {
            // A gift panel may open once for every time the bar is filled.
            if (key == PlayerData::percentGift)
                if (const float* f = std::get_if<float>(&v); f && *f >= 1.0f) ++giftBars_;
            // A reward is stored before its coins are shown, and a won level owes its reward from the win
            // (paid after a restart if the run ended first): the ledger follows the store.
            if (key == PlayerData::coin)
                if (const int* i = std::get_if<int>(&v)) CoinChanged(*i);
            if (key == PlayerData::pendingReward) {
                ++wins_;
                ++result_.figures.wins;
            }
        });
        panels_ = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
            if (change == PanelSignal::Change::Shown) PanelShown(panel);
        });
        // A hint bought with coins is shown right after it is paid for.
        hinted_ = gameplay::Board().hinted.Connect([this](rules::Direction) {
            if (auto it = std::find(charges_.begin(), charges_.end(), GameManager::kHintPrice); it != charges_.end())
                charges_.erase(it);
        });
    }

    ~Explorer() {
        auto bus = Tarn::EventDispatcher::Instance();
        bus->RemoveListener<EventKey::CoinChange>(kExplorerListener);
        bus->RemoveListener<EventKey::ShowResult>(kExplorerListener);
        admediation::AdMediation::events().rewardedRewarded.Remove(this, &Explorer::Rewarded);
    }

    bool done() const { return !result_.finding.empty() || now_ >= end_; }
    ExploreResult& result() { return result_; }

    // The checks that need the frame run to its end, before any restart.
    void AfterFrame() {
        ++result_.figures.frames;
        if (done()) return;
        CheckItems();
        if (!done() && PlayerData::Coin() != balance_)
            Fail("the stored balance is " + std::to_string(PlayerData::Coin()) + " but the ledger says " +
                 std::to_string(balance_));
        CheckIngame();
        if (now_ >= nextStuckCheck_) {
            nextStuckCheck_ = now_ + kStuckCheckEvery;
            if (Playable() || !UI::Pressables(UI::Refresh()).empty()) lastActionable_ = now_;
            else if (now_ - lastActionable_ > stuck_)
                Fail("stuck: nothing to press and no playable board for " + std::to_string(static_cast<int>(stuck_)) +
                     " virtual seconds");
        }
        sKey_ = false;
    }

    void Finish() {
        if (!result_.finding.empty()) {
            result_.found = true;
            script_ << "# " << result_.finding << "\n";
        }
        result_.script = script_.str();
    }

private:
    // [ACTIONS] -----------------------------------------------------------

    void BeforeFrame(double t) {
        now_ = t;
        frame_ = session_.frames() + 1;
        if (t < nextAction_ || done()) return;
        nextAction_ = t + Pause();
        const bool ad = admediation::AdMediation::Showing().kind != admediation::ShowState::Kind::None;
        const double r = Uniform(0, 100);
        if (r < 45) {
            if (!TapPressable()) Swipe();
        } else if (r < 50) {
            const float scale = UI::ReferenceScale();
            Run(ScriptCommand::Kind::Tap, Point(Uniform(0, Screen::width / scale), Uniform(0, Screen::height / scale)));
            ++result_.figures.misses;
        } else if (r < 72) {
            Swipe();
        } else if (r < 89) {
            const char* key = kKeys[Below(std::size(kKeys))];
            if (std::string(key) == "s") sKey_ = true;
            Run(ScriptCommand::Kind::Key, key);
            ++result_.figures.keys;
        } else if (r < 95) {
            if (!ad) return;
            Run(ScriptCommand::Kind::Ad, Below(2) ? "watch" : "close");
            ++result_.figures.adActions;
        } else if (r < 98) {
            landscape_ = !landscape_;
            const int* size = landscape_ ? kLandscape : kPortrait;
            Run(ScriptCommand::Kind::Resize, std::to_string(size[0]) + " " + std::to_string(size[1]));
            ++result_.figures.resizes;
        } else {
            Run(ScriptCommand::Kind::Restart, "");
            ++result_.figures.restarts;
        }
    }

    // Mostly quick taps, now and then a player who looks away.
    double Pause() { return Below(10) == 0 ? Uniform(2, 8) : Uniform(0.05, 1.2); }

    bool TapPressable() {
        const std::vector<Pressable> pressable = UI::Pressables(UI::Refresh());
        if (pressable.empty()) return false;
        const Pressable& p = pressable[Below(pressable.size())];
        const float scale = UI::ReferenceScale();
        Run(ScriptCommand::Kind::Tap, Point(p.center.x / scale, p.center.y / scale), UI::PathOf(p.object));
        ++result_.figures.taps;
        return true;
    }

    void Swipe() {
        Run(ScriptCommand::Kind::Swipe, kSwipes[Below(std::size(kSwipes))]);
        ++result_.figures.swipes;
    }

    static std::string Point(double x, double y) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.2f", x, y);
        return text;
    }

    // Writes the command into the script, then feeds it exactly as the script would.
    void Run(ScriptCommand::Kind kind, const std::string& arg, const std::string& note = "") {
        // The wait is rounded down, so the replay's clock reaches this frame and not the one before.
        char wait[32];
        std::snprintf(wait, sizeof wait, "%.4f", std::floor((now_ - scriptClock_) * 1e4) / 1e4);
        scriptClock_ += std::strtod(wait, nullptr);
        ++line_;
        script_ << "wait " << wait << "\n";
        ++line_;
        script_ << VerbOf(kind) << (arg.empty() ? "" : " ") << arg;
        if (!note.empty()) script_ << "  # " << note;
        script_ << "\n";
        RunCommand({kind, scriptClock_, arg, line_}, session_);
    }

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    size_t Below(size_t n) { return static_cast<size_t>(rng_() % n); }

    // [INVARIANTS] --------------------------------------------------------

    void Started() {
        auto bus = Tarn::EventDispatcher::Instance();
        bus->RemoveListener<EventKey::CoinChange>(kExplorerListener);
        bus->RemoveListener<EventKey::ShowResult>(kExplorerListener);
        bus->AddListener<EventKey::CoinChange>(kExplorerListener, std::function<void(EventKey::CoinChange)>(
            [this](EventKey::CoinChange e) { CoinChanged(e.numberChange); }));
        bus->AddListener<EventKey::ShowResult>(kExplorerListener, std::function<void(EventKey::ShowResult)>(
            [this](EventKey::ShowResult) {
                ++results_;
            }));
        // Raised on the SDK's thread while the frame's clock advances: counted there, spent on the main thread.
        admediation::AdMediation::events().rewardedRewarded.Add(this, &Explorer::Rewarded);
        lastActionable_ = now_;
        ingameMissingSince_ = -1;
        if (session_.starts() == 1) {
            balance_ = PlayerData::Coin();
            owned_ = Owned();
            return;
        }
        if (PlayerData::Coin() != balance_)
            Fail("after a restart the stored balance is " + std::to_string(PlayerData::Coin()) + " but the ledger says " +
                 std::to_string(balance_));
        CheckItems();
    }

    void Rewarded(admediation::Placement) { ++videos_; }

    bool Take(std::atomic<int>& credit) {
        if (credit.load() <= 0) return false;
        --credit;
        return true;
    }
    bool Take(int& credit) {
        if (credit <= 0) return false;
        --credit;
        return true;
    }

    void CoinChanged(int balance) {
        const int delta = balance - balance_;
        if (delta == 0) return;
        balance_ = balance;
        if (delta < 0) {
            charges_.push_back(-delta);  // matched with the item it bought once the frame is done
            return;
        }
        ++result_.figures.ledger;
        if (delta == ShopSkin::kCheatCoins && sKey_) return;
        if (delta == ResultPanel::kReward && Take(wins_)) return;
        if (delta == ResultPanel::kVideoReward && wins_ > 0 && Take(videos_)) {
            --wins_;
            return;
        }
        if (delta == EnoughGoldPopup::kVideoCoins && Take(videos_)) return;
        if (gifts_ > 0 && Take(videos_)) {
            --gifts_;
            return;
        }
        Fail("the balance went up by " + std::to_string(delta) + " with no reward, video, gift or S key to account for it");
    }

    void PanelShown(const Panel& panel) {
        const std::string name = panel.TypeName();
        if (name == "ResultPanel" && !Take(results_)) Fail("a result panel was shown with no level ended to show it for");
        if (name == "GiftPanel") {
            if (!Take(giftBars_)) Fail("a gift panel was shown with no full gift bar to open it");
            else ++gifts_;
        }
    }

    std::set<Item> Owned() {
        std::set<Item> owned;
        auto* data = Find(resources_);
        auto catalogue = data ? data->ShopData() : nullptr;
        if (!catalogue) return owned_;
        if (!catalogue_) {
            // What a new player owns is the baseline, read once the catalogue is there.
            catalogue_ = catalogue;
            owned_.clear();
            for (int i = 0; i < catalogue->SkinCount(); ++i)
                if (PlayerData::HasSkin(i)) owned_.insert({true, i});
            for (int i = 0; i < catalogue->TrailCount(); ++i)
                if (PlayerData::HasTrail(i)) owned_.insert({false, i});
            return owned_;
        }
        for (int i = 0; i < catalogue->SkinCount(); ++i)
            if (PlayerData::HasSkin(i)) owned.insert({true, i});
        for (int i = 0; i < catalogue->TrailCount(); ++i)
            if (PlayerData::HasTrail(i)) owned.insert({false, i});
        return owned;
    }

    int Price(const Item& item) const {
        return item.skin ? catalogue_->DataSkins.CostSkins[item.id] : catalogue_->DataTrails.CostTrails[item.id];
    }

    // Items gained since the last look, each with its cause; coins taken with no item for them.
    void CheckItems() {
        const std::set<Item> owned = Owned();
        for (const Item& item : owned) {
            if (owned_.count(item)) continue;
            const std::string name = std::string(item.skin ? "skin " : "trail ") + std::to_string(item.id);
            const int price = Price(item);
            ++result_.figures.ledger;
            if (auto it = std::find(charges_.begin(), charges_.end(), price); price > 0 && it != charges_.end()) {
                charges_.erase(it);
            } else if (gifts_ > 0 && videos_ > 0) {
                --gifts_;
                --videos_;
            } else if (price <= 0 && Take(videos_)) {
            } else {
                Fail(name + " is owned with no purchase at its price (" + std::to_string(price) +
                     "), video unlock or claimed gift");
                return;
            }
        }
        for (const Item& item : owned_)
            if (!owned.count(item)) {
                Fail(std::string(item.skin ? "skin " : "trail ") + std::to_string(item.id) + " was owned and is not any more");
                return;
            }
        owned_ = owned;
        if (!charges_.empty()) {
            Fail("the balance went down by " + std::to_string(charges_.front()) + " with no item bought for it");
            return;
        }
    }

    // Looks for the game's objects without making any (the singletons' Instance() would).
    template <class T>
    static T* Find(Handle<T>& cached) {
        if (T* t = cached.Get()) return t;
        cached = Engine::Current().FindObjectOfType<T>();
        return cached.Get();
    }

    bool Playable() {
        auto* gm = Find(game_);
        return gm && gm->isActiveAndEnabled() && gm->player.Get() && !gm->IsFinish();
    }

    void CheckIngame() {
        auto* hud = Find(hud_);
        bool ingame = false, other = AdOverlay::covering();
        if (hud && !hud->isActiveAndEnabled()) hud = nullptr;
        if (hud)
            for (const auto& h : hud->panels)
                if (const Panel* p = h.Get(); p && p->gameObject()->activeInHierarchy())
                    (std::string(p->TypeName()) == "IngamePanel" ? ingame : other) = true;
        if (!hud || !Playable() || other || ingame) {
            ingameMissingSince_ = -1;
            return;
        }
        if (ingameMissingSince_ < 0) ingameMissingSince_ = now_;
        else if (now_ - ingameMissingSince_ > kIngameGrace)
            Fail("the board is playable and no panel is open, but the in-game panel is not shown");
    }

    void Fail(const std::string& what) {
        if (!result_.finding.empty()) return;
        result_.finding = what;
        result_.frame = frame_;
        result_.time = now_;
    }

    Session& session_;
    std::mt19937_64 rng_;
    double end_;
    double stuck_ = 30;
    double now_ = 0, nextAction_ = 0.5, scriptClock_ = 0;
    double lastActionable_ = 0, nextStuckCheck_ = 0, ingameMissingSince_ = -1;
    int64_t frame_ = 0;
    int line_ = 3;
    bool landscape_ = false;
    bool sKey_ = false;
    std::ostringstream script_;
    ExploreResult result_;

    // The ledger: the balance it accounts for, and the causes seen but not yet spent.
    int balance_ = 0;
    int wins_ = 0, results_ = 0, gifts_ = 0;
    int giftBars_ = 0;
    std::atomic<int> videos_{0};
    std::vector<int> charges_;
    std::set<Item> owned_;
    std::shared_ptr<ShopHardData> catalogue_;
    Handle<GameManager> game_;
    Handle<HUDSystem> hud_;
    Handle<ResourcesData> resources_;

    ScopedConnection logLine_, prefWrite_, hinted_;
    PanelSignal::Connection panels_;
};

}  // namespace

ExploreResult Explore(const HeadlessOptions& o, const std::string& exeDir, std::ostream& err,
                      std::function<void(double frameTime)> meddle) {
    ExploreResult failed;
    Session session(o.start, exeDir, err);
    std::string error;
    if (!session.KeepDataAcrossStarts(error)) {
        failed.finding = error;
        return failed;
    }
    Explorer explorer(session, o);
    if (meddle) session.AddBeforeFrame(std::move(meddle));
    BootError boot;
    if (!session.Start(boot)) {
        failed.finding = boot.message;
        return failed;
    }
    while (!explorer.done()) {
        session.Frame();
        explorer.AfterFrame();
        if (!session.RestartIfAsked()) {
            failed.finding = "restart: " + session.failure().message;
            return failed;
        }
    }
    explorer.Finish();
    session.trace().Record("end", {{"frames", session.frames()}});
    return explorer.result();
}

int RunExplore(const HeadlessOptions& o, const std::string& exeDir, std::ostream& err) {
    const uint64_t seed = o.start.seed.value_or(1);
    ExploreResult r = Explore(o, exeDir, err);
    if (!r.found && r.figures.frames == 0) {
        err << "stackway: " << r.finding << "\n";
        return 1;
    }
    const ExploreFigures& f = r.figures;
    char line[300];
    std::snprintf(line, sizeof line,
                  "seed %llu: %lld frames, %lld taps (+%lld at random points), %lld keys, %lld swipes, %lld ad actions, "
                  "%lld resizes, %lld restarts, %lld ledger entries, %lld wins",
                  static_cast<unsigned long long>(seed), static_cast<long long>(f.frames), static_cast<long long>(f.taps),
                  static_cast<long long>(f.misses), static_cast<long long>(f.keys), static_cast<long long>(f.swipes),
                  static_cast<long long>(f.adActions), static_cast<long long>(f.resizes), static_cast<long long>(f.restarts),
                  static_cast<long long>(f.ledger), static_cast<long long>(f.wins));
    err << "stackway: explore: " << line << "\n";
    if (!r.found) return 0;
    err << "stackway: explore: seed " << seed << ", frame " << r.frame << " (" << r.time << " virtual s): " << r.finding
        << "\n";
    if (!o.replayOut.empty()) {
        std::ofstream out(o.replayOut, std::ios::binary | std::ios::trunc);
        out << r.script;
        if (!out) err << "stackway: --replay: cannot write \"" << o.replayOut << "\"\n";
        else err << "stackway: explore: the replay script is in " << o.replayOut << "\n";
    } else {
        err << "stackway: explore: replay script:\n" << r.script;
    }
    return 3;
}

}  // namespace sw::headless
