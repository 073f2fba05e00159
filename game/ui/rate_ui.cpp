// Rate prompt and notices.
#include "game/ui/rate_ui.h"

#include <limits>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ads/ads_manager.h"
#include "game/progress/player_data.h"

namespace {
// Handles the rating prompt and the two notices, from button press to closing. A star press is
// read once per showing, then leads to a high or low view that closes itself after a delay and
// records the prompt as answered. Delayed and button callbacks hold handles, so they can outlive
// their panel, while changes to the player's data do not depend on it.
void SetShown(const sw::Handle<sw::GameObject>& go, bool shown) {
    if (auto* g = go.Get()) g->SetActive(shown);
}
// Shows the first `count` stars and hides the rest.
void FillStars(const std::vector<sw::Handle<sw::GameObject>>& stars, int count) {
    // With a count of 4, indexes 0 to 3 are shown and index 4 is hidden.
    for (size_t i = 0; i < stars.size(); ++i) SetShown(stars[i], static_cast<int>(i) < count);
}
template <class P>
void BindHide(P* panel, const sw::Handle<ButtonBase>& button) {
    sw::Handle<P> self(panel);
    if (auto* b = button.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
}
}  // namespace

void RateUI::Start() {
    sw::Handle<RateUI> self(this);
    if (auto* b = maybe.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->MaybeLater();
        });
}

void RateUI::ButtonStarClicked() {
    // One rating per showing: a second star would close twice and open the store again.
    if (rated) return;
    // The handler gets no argument, so the star is identified by the event system's selected
    // object.
    auto* es = sw::EventSystem::current();
    sw::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    const std::string name = selected ? selected->Name() : std::string();
    // Digits only, as a whole number that fits an int.
    int count = 0;
    bool whole = !name.empty();
    for (char c : name) {
        const int digit = c - '0';
        // Tests before multiplying, so count cannot overflow. With 214748364 so far, a 7 still
        // fits the largest int and an 8 is refused.
        if (digit < 0 || digit > 9 || count > (std::numeric_limits<int>::max() - digit) / 10) {
            whole = false;
            break;
        }
        count = count * 10 + digit;
    }
    // Rejects an empty name, a name with other characters, and zero. rated stays false, so another
    // star can still be pressed.
    if (!whole || count < 1) {
        sw::Log::Error("RateUI: the pressed star \"{0}\" is not named by its star count (1 to 5)", name);
        return;
    }
    starCount = count;
    rated = true;
    if (starCount >= kHighFrom)
        HighStar();
    else
        LowStar();
}

void RateUI::LowStar() {
    SetShown(rate1, false);
    SetShown(rate2, true);
    FillStars(starsFrame2, starCount);
    sw::Handle<RateUI> self(this);
    sw::Tweens::DelayedCall(
        kLowClose,
        [self] {
            // Stored before the panel is looked up, so the answer counts even if the panel is gone
            // by then.
            PlayerData::SetHasRateUs(true);
            if (auto* p = self.Get()) p->Hide();
        },
        true);
}

void RateUI::HighStar() {
    // Once a high rating is taken, the prompt can no longer be put off while it waits to close.
    if (auto* b = maybe.Get()) b->gameObject()->SetActive(false);
    SetShown(rate1, true);
    SetShown(rate2, false);
    FillStars(stars, starCount);
    sw::Handle<RateUI> self(this);
    sw::Tweens::DelayedCall(
        kHighClose,
        [self] {
            PlayerData::SetHasRateUs(true);
            auto* p = self.Get();
            if (!p) return;
            p->Hide();
            sw::Application::OpenURL(p->link);
        },
        true);
}

void RateUI::MaybeLater() {
    // The raised count is stored first and read back below: from 2 it becomes 3, reaches
    // kMaybeLaterLimit and ends the prompt for good.
    PlayerData::SetCountMaybeLater(PlayerData::CountMaybeLater() + 1);
    Hide();
    if (PlayerData::CountMaybeLater() >= kMaybeLaterLimit) PlayerData::SetHasRateUs(true);
}

void EnoughGoldPopup::Start() {
    BindHide(this, buttonOK);
    sw::Handle<EnoughGoldPopup> self(this);
    if (auto* b = buttonWatch.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->WatchAd();
        });
}

void EnoughGoldPopup::WatchAd() {
    auto* ads = AdsManager::Instance();
    // With no video ready the press does nothing and the popup stays open.
    if (!ads || !ads->HasRewardVideo()) return;
    sw::Handle<EnoughGoldPopup> self(this);
    ads->ShowRewardVideo(
        [self] {
            // The coins are granted whether or not the popup still exists. The active check then
            // avoids a second Hide if the player closed it meanwhile.
            PlayerData::AddCoin(kVideoCoins);
            auto* p = self.Get();
            if (p && p->gameObject()->activeSelf()) p->Hide();
        },
        {});
}

void AdNotReady::Start() {
    BindHide(this, buttonOk);
}
