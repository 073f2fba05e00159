/*
 * Gathers game events into short text to be spoken. The bus and panel handlers only record what
 * changed; Take turns those records into sentences and clears them, while Summary describes the
 * present state and clears nothing. Panels are held by handle between the two steps, so one
 * destroyed in the meantime is skipped.
 */
#include "game/assembly/game_announce.h"

#include "engine/ui/ui.h"
#include "game/framework/event_dispatcher.h"
#include "game/progress/player_data.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/panel.h"

namespace {

// The panel's shown title: the first active child named "Title" (the result panel
// has one for a win and one for a loss, only one of them active).
const sw::Text* TitleOf(const Panel& panel) {
    // A panel that opened and closed again before Take is not announced.
    if (!panel.gameObject()->activeInHierarchy()) return nullptr;
    for (const sw::Text* t : panel.gameObject()->GetComponentsInChildren<sw::Text>())
        if (t->gameObject()->Name() == "Title" && !t->text.empty()) return t;
    return nullptr;
}

void Append(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += ' ';
    out += part;
    const char last = part.back();
    // Text that already ends a sentence keeps its mark: "Level 3." and "Well done!" join as "Level
    // 3. Well done!".
    if (last != '.' && last != '!' && last != '?') out += '.';
}

}  // namespace

ScreenAnnouncer::ScreenAnnouncer(int32_t listener) : listener_(listener) {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->AddListener<EventKey::StartNewLevel>(listener_, [this](EventKey::StartNewLevel e) {
        level_ = e.levelStart;
        levelNew_ = true;
    });
    bus->AddListener<EventKey::CoinChange>(listener_, [this](EventKey::CoinChange e) {
        // An earlier change is kept: with 120 known, hearing 150 twice still leaves the balance
        // marked as new.
        coinsNew_ = coinsNew_ || e.numberChange != coins_;
        coins_ = e.numberChange;
    });
    panels_ = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
        if (change == PanelSignal::Change::Shown) opened_.emplace_back(const_cast<Panel*>(&panel));
    });
}

// The bus listeners capture this, so they must be removed here; panels_ disconnects by itself.
ScreenAnnouncer::~ScreenAnnouncer() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::StartNewLevel>(listener_);
    bus->RemoveListener<EventKey::CoinChange>(listener_);
}

std::string ScreenAnnouncer::Take() {
    std::string out;
    if (levelNew_) Append(out, IngamePanel::LevelLabel(level_));
    if (coinsNew_) Append(out, "Coins: " + std::to_string(coins_));
    levelNew_ = coinsNew_ = false;
    for (const auto& h : opened_)
        if (const Panel* p = h.Get())
            if (const sw::Text* title = TitleOf(*p)) Append(out, title->text);
    opened_.clear();
    return out;
}

std::string ScreenAnnouncer::Summary() const {
    if (level_ < 0) return {};
    // Read from the store, because coins_ stays -1 until a first change is heard.
    const int coins = PlayerData::Coin();
    return IngamePanel::LevelLabel(level_) + ", " + std::to_string(coins) + (coins == 1 ? " coin" : " coins");
}
