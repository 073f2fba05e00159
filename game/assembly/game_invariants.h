// What must hold of the whole game whatever the player does, checked from the
// outside (the headless explorer runs it every frame): a coin ledger with a
// cause for every change, items owned only when paid for or granted, a result
// panel only after a level ended, a gift panel only from a full bar, the
// in-game panel up whenever the board is playable and nothing else is.
// The first break is kept in finding(); nothing is checked after it.
#pragma once
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "sdk/admediation/admediation.h"

class GameManager;
class HUDSystem;
class ResourcesData;
class ShopHardData;

class GameInvariants {
public:
    GameInvariants();  // watches the preference writes and the panels from now on
    ~GameInvariants();
    GameInvariants(const GameInvariants&) = delete;
    GameInvariants& operator=(const GameInvariants&) = delete;

    // After every start of the game, `first` for the first: the ledger starts
    // from the stored balance, and later starts must find it as it was left.
    void Started(bool first);
    // At the end of a frame: items against their causes, the stored balance, the in-game panel.
    void AfterFrame(double now);
    // The shop's cheat key went down this frame: the coins it gives have a cause.
    void CheatKeyPressed() { cheatKey_ = true; }
    // A board the player can move on.
    bool Playable();

    const std::string& finding() const { return finding_; }
    int64_t ledgerEntries() const { return ledger_; }
    int64_t wins() const { return winsSeen_; }

private:
    struct Item {
        bool skin;
        int id;
        bool operator<(const Item& o) const { return skin != o.skin ? skin : id < o.id; }
    };
    void CoinChanged(int balance);
    void Rewarded(sw::admediation::Placement) { ++videos_; }
    bool Take(int& credit);
    bool Take(std::atomic<int>& credit);
    void PanelShown(const std::string& name);
    void CheckItems();
    void CheckIngame(double now);
    std::set<Item> Owned();
    int Price(const Item& item) const;
    void Fail(const std::string& what);

    std::string finding_;
    bool cheatKey_ = false;
    double ingameMissingSince_ = -1;
    int64_t ledger_ = 0, winsSeen_ = 0;

    // The ledger: the balance it accounts for, and the causes seen but not yet spent.
    int balance_ = 0;
    int wins_ = 0, results_ = 0, gifts_ = 0;
    int giftBars_ = 0;
    std::atomic<int> videos_{0};
    std::vector<int> charges_;
    std::set<Item> owned_;
    std::shared_ptr<ShopHardData> catalogue_;
    sw::Handle<GameManager> game_;
    sw::Handle<HUDSystem> hud_;
    sw::Handle<ResourcesData> resources_;

    bool listening_ = false;
    sw::ScopedConnection prefWrite_, panels_, hinted_;
};
