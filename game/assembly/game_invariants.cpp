// The whole game's invariants: the coin ledger, the items, the panels' causes.
#include "game/assembly/game_invariants.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/prefs/preference_store.h"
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

namespace {

// The identity the invariants' bus listeners go by; no game listener uses it.
constexpr int32_t kInvariantsListener = 0x6578706c;
// The in-game panel may be down this long on a playable board (a panel closing
// and the next one opening across a frame or two), no longer.
constexpr double kIngameGrace = 1.0;

// Looks for the game's objects without making any (the singletons' Instance() would).
template <class T>
T* Find(sw::Handle<T>& cached) {
    if (T* t = cached.Get()) return t;
    cached = sw::Engine::Current().FindObjectOfType<T>();
    return cached.Get();
}

}  // namespace

GameInvariants::GameInvariants() {
    prefWrite_ =
        sw::PreferenceStore::onWrite().Connect([this](const std::string& key, const sw::PrefValue& v) {
            // A gift panel may open once for every time the bar is filled.
            if (key == PlayerData::percentGift)
                if (const float* f = std::get_if<float>(&v); f && *f >= 1.0f) ++giftBars_;
            // A reward is stored before its coins are shown, and a won level owes its reward from the
            // win (paid after a restart if the run ended first): the ledger follows the store.
            if (key == PlayerData::coin)
                if (const int* i = std::get_if<int>(&v)) CoinChanged(*i);
            if (key == PlayerData::pendingReward) {
                ++wins_;
                ++winsSeen_;
            }
        });
    panels_ = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
        if (change == PanelSignal::Change::Shown) PanelShown(panel.TypeName());
    });
    // A hint bought with coins is shown right after it is paid for.
    hinted_ = BoardWatch().hinted.Connect([this](sw::rules::Direction) {
        if (auto it = std::find(charges_.begin(), charges_.end(), GameManager::kHintPrice);
            it != charges_.end())
            charges_.erase(it);
    });
}

GameInvariants::~GameInvariants() {
    if (!listening_) return;
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::CoinChange>(kInvariantsListener);
    bus->RemoveListener<EventKey::ShowResult>(kInvariantsListener);
    sw::admediation::AdMediation::events().rewardedRewarded.Remove(this, &GameInvariants::Rewarded);
}

void GameInvariants::Started(bool first) {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::CoinChange>(kInvariantsListener);
    bus->RemoveListener<EventKey::ShowResult>(kInvariantsListener);
    bus->AddListener<EventKey::CoinChange>(kInvariantsListener,
                                           [this](EventKey::CoinChange e) { CoinChanged(e.numberChange); });
    bus->AddListener<EventKey::ShowResult>(kInvariantsListener, [this](EventKey::ShowResult) { ++results_; });
    // Raised on the SDK's thread while the frame's clock advances: counted there, spent on the main thread.
    sw::admediation::AdMediation::events().rewardedRewarded.Add(this, &GameInvariants::Rewarded);
    listening_ = true;
    ingameMissingSince_ = -1;
    if (first) {
        balance_ = PlayerData::Coin();
        owned_ = Owned();
        return;
    }
    if (PlayerData::Coin() != balance_)
        Fail("after a restart the stored balance is " + std::to_string(PlayerData::Coin()) +
             " but the ledger says " + std::to_string(balance_));
    CheckItems();
}

void GameInvariants::AfterFrame(double now) {
    if (!finding_.empty()) return;
    CheckItems();
    if (finding_.empty() && PlayerData::Coin() != balance_)
        Fail("the stored balance is " + std::to_string(PlayerData::Coin()) + " but the ledger says " +
             std::to_string(balance_));
    CheckIngame(now);
    cheatKey_ = false;
}

bool GameInvariants::Take(std::atomic<int>& credit) {
    if (credit.load() <= 0) return false;
    --credit;
    return true;
}

bool GameInvariants::Take(int& credit) {
    if (credit <= 0) return false;
    --credit;
    return true;
}

void GameInvariants::CoinChanged(int balance) {
    const int delta = balance - balance_;
    if (delta == 0) return;
    balance_ = balance;
    if (delta < 0) {
        charges_.push_back(-delta);  // matched with the item it bought once the frame is done
        return;
    }
    ++ledger_;
    if (delta == ShopSkin::kCheatCoins && cheatKey_) return;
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
    Fail("the balance went up by " + std::to_string(delta) +
         " with no reward, video, gift or S key to account for it");
}

void GameInvariants::PanelShown(const std::string& name) {
    if (name == "ResultPanel" && !Take(results_))
        Fail("a result panel was shown with no level ended to show it for");
    if (name == "GiftPanel") {
        if (!Take(giftBars_))
            Fail("a gift panel was shown with no full gift bar to open it");
        else
            ++gifts_;
    }
}

std::set<GameInvariants::Item> GameInvariants::Owned() {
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

int GameInvariants::Price(const Item& item) const {
    return item.skin ? catalogue_->DataSkins.CostSkins[item.id] : catalogue_->DataTrails.CostTrails[item.id];
}

// Items gained since the last look, each with its cause; coins taken with no item for them.
void GameInvariants::CheckItems() {
    const std::set<Item> owned = Owned();
    for (const Item& item : owned) {
        if (owned_.count(item)) continue;
        const std::string name = std::string(item.skin ? "skin " : "trail ") + std::to_string(item.id);
        const int price = Price(item);
        ++ledger_;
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
            Fail(std::string(item.skin ? "skin " : "trail ") + std::to_string(item.id) +
                 " was owned and is not any more");
            return;
        }
    owned_ = owned;
    if (!charges_.empty()) {
        Fail("the balance went down by " + std::to_string(charges_.front()) + " with no item bought for it");
        return;
    }
}

bool GameInvariants::Playable() {
    auto* gm = Find(game_);
    return gm && gm->isActiveAndEnabled() && gm->player.Get() && !gm->IsFinish();
}

void GameInvariants::CheckIngame(double now) {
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
    if (ingameMissingSince_ < 0)
        ingameMissingSince_ = now;
    else if (now - ingameMissingSince_ > kIngameGrace)
        Fail("the board is playable and no panel is open, but the in-game panel is not shown");
}

void GameInvariants::Fail(const std::string& what) {
    if (finding_.empty()) finding_ = what;
}
