// Gift panel.
#include "game/ui/gift_panel.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "engine/tween/tween.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/player.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/shell/sound_manager.h"

namespace {
// Picks a gift, plays its unboxing and pays it out after a reward video. OnEnable starts InitGift,
// which resets the widgets, chooses a skin, a trail or coins and hands the result to GiftAnim;
// that shakes the box, then reveals the gift and its buttons. giftType and value carry the choice
// from there to NameOfGift and Claim. The showing counter ties each delayed callback to the
// showing that started it, so late ones do nothing.
void SetShown(sw::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}
// Accepts handles to objects and to components alike. A dead handle gives null, which SetShown
// ignores.
template <class C>
sw::GameObject* ObjectOf(const sw::Handle<C>& h) {
    if constexpr (std::is_same_v<C, sw::GameObject>)
        return h.Get();
    else
        return h ? h->gameObject() : nullptr;
}
}  // namespace

void GiftPanel::Start() {
    // The listeners hold a handle rather than this, so a click that arrives after the panel is
    // gone does nothing.
    sw::Handle<GiftPanel> self(this);
    if (auto* b = buttonClaim.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Claim();
        });
    if (auto* b = buttonLoseIt.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->LoseIt();
        });
}

void GiftPanel::OnEnable() {
    InitGift();
}

void GiftPanel::InitGift() {
    // Makes every callback still pending from an earlier showing stale, as each compares the
    // number it captured with this one.
    ++showing;
    auto* resources = ResourcesData::Instance();
    shopData = resources ? resources->ShopData() : nullptr;
    SetShown(ObjectOf(buttonClaim), false);
    SetShown(ObjectOf(giftBox), true);
    SetShown(ObjectOf(buttonLoseIt), false);
    SetShown(ObjectOf(contentChar), false);
    SetShown(ObjectOf(contentTrail), false);
    SetShown(ObjectOf(money), false);
    SetShown(ObjectOf(giftName), false);
    // A catalogue too small to hold a giftable item falls through to the next kind.
    const int skins = shopData ? shopData->SkinCount() : 0;
    if (skins > kFirstGiftSkin) {
        value = sw::Random::Range(kFirstGiftSkin, skins);
        // There is a single draw per kind: if the player already has this skin, no other skin is
        // tried and the choice moves on to trails.
        if (!PlayerData::HasSkin(value)) {
            if (auto* image = contentChar.Get())
                image->sprite = shopData->DataSkins.IconSkins[static_cast<size_t>(value)];
            // Must be set, like value, before ShowModel, which reads both to find the model.
            giftType = GiftType::Char;
            ShowModel(contentChar.Get());
            GiftAnim(ObjectOf(contentChar));
            return;
        }
    }
    const int trails = shopData ? shopData->TrailCount() : 0;
    if (trails > kFirstGiftTrail) {
        value = sw::Random::Range(kFirstGiftTrail, trails);
        if (!PlayerData::HasTrail(value)) {
            if (auto* image = contentTrail.Get())
                image->sprite = shopData->DataTrails.IconTrails[static_cast<size_t>(value)];
            giftType = GiftType::Trail;
            ShowModel(contentTrail.Get());
            GiftAnim(ObjectOf(contentTrail));
            return;
        }
    }
    // For coins, value is the amount; for the other kinds it is an item id. It also overwrites an
    // id left by a failed draw above.
    value = kGiftCoins;
    giftType = GiftType::Money;
    GiftAnim(ObjectOf(money));
}

void GiftPanel::GiftAnim(sw::GameObject* gift) {
    sw::Handle<GiftPanel> self(this);
    sw::Handle<sw::GameObject> shown(gift);
    const int at = showing;
    // Runs when the shake ends, or at once if there is no box. It captures handles and the showing
    // number, since the panel or the gift may be gone by then.
    auto reveal = [self, shown, at] {
        auto* p = self.Get();
        if (!p || p->showing != at) return;
        if (auto* sound = SoundManager::Instance()) sound->UnlockSound();
        SetShown(ObjectOf(p->giftBox), false);
        if (auto* g = shown.Get()) {
            g->SetActive(true);
            // Starts from nothing so that the tween has something to grow.
            g->transform()->SetLocalScale({0, 0, 0});
            sw::Tweens::Scale(g->transform(), sw::Vec3{1, 1, 1}, kRevealTime).SetEase(sw::Ease::Linear);
        }
        if (auto* label = p->giftName.Get()) {
            label->text = p->NameOfGift();
            label->gameObject()->SetActive(true);
        }
        SetShown(ObjectOf(p->buttonClaim), true);
        sw::Tweens::DelayedCall(
            kLoseItDelay,
            [self, at] {
                auto* panel = self.Get();
                // Checked again after the delay: a reward paid in the meantime has raised showing,
                // and the button then stays hidden.
                if (panel && panel->showing == at) SetShown(ObjectOf(panel->buttonLoseIt), true);
            },
            true);
    };
    auto* box = giftBox.Get();
    // Without a box there is no tween to wait for; unless reveal ran here, the claim button would
    // never appear.
    if (!box) {
        reveal();
        return;
    }
    // Stops a shake left over from an earlier showing, so that two do not turn the box together.
    sw::Tweens::Kill(box->transform());
    sw::Tweens::ShakeRotation(box->transform(), kShakeTime, sw::Vec3{60, 60, 60}, 30, 30, true)
        .OnComplete(reveal);
}

// Puts a copy of the avatar's own skin or trail into the content's "Model" child. With no such
// child nothing changes, and with no model the view is hidden.
void GiftPanel::ShowModel(sw::Image* content) {
    sw::Transform* view = content ? content->transform()->Find("Model") : nullptr;
    if (!view) return;
    // The panel is reused, so the copy from the previous gift has to go before a new one is added.
    for (auto* old : view->children()) sw::Destroy(old->gameObject());
    const Player* avatar = sw::FindObjectOfType<Player>();
    const std::vector<sw::Handle<sw::GameObject>>* models = !avatar                      ? nullptr
                                                            : giftType == GiftType::Char ? &avatar->charSkins
                                                                                         : &avatar->trails;
    const auto index = static_cast<size_t>(value);
    // The catalogue can list more items than the avatar has models, hence the bounds check.
    sw::GameObject* model = models && index < models->size() ? (*models)[index].Get() : nullptr;
    sw::GameObject* copy = model ? sw::Instantiate(model, view) : nullptr;
    if (copy) {
        copy->SetActive(true);
        copy->transform()->SetLocalPosition({0, 0, 0});
    }
    view->gameObject()->SetActive(copy != nullptr);
}

std::string GiftPanel::NameOfGift() const {
    // An item without a name in the catalogue is still called by its kind.
    auto named = [](const std::shared_ptr<sw::Sprite>& icon, const char* kind) {
        // An icon named "Red" reads as "Red skin"; with no icon or an empty name the result is
        // just "skin".
        return icon && !icon->name.empty() ? icon->name + " " + kind : std::string(kind);
    };
    const auto index = static_cast<size_t>(value);
    if (giftType == GiftType::Char && shopData && index < shopData->DataSkins.IconSkins.size())
        return named(shopData->DataSkins.IconSkins[index], "skin");
    if (giftType == GiftType::Trail && shopData && index < shopData->DataTrails.IconTrails.size())
        return named(shopData->DataTrails.IconTrails[index], "trail");
    // Coins end up here: a value of 100 reads "100 coins".
    return std::to_string(value) + " coins";
}

void GiftPanel::Claim() {
    auto* ads = AdsManager::Instance();
    // With no video ready the click changes nothing, and the panel stays open for another try.
    if (!ads || !ads->HasRewardVideo()) return;
    sw::Handle<GiftPanel> self(this);
    const int at = showing;
    ads->ShowRewardVideo(
        [self, at] {
            auto* p = self.Get();
            // Paid once per showing, however many rewards arrive.
            if (!p || p->showing != at) return;
            // If showing was 4, it is now 5, so a second reward that captured 4 is turned away, as
            // is the delayed call that would show the lose-it button.
            ++p->showing;
            SetShown(ObjectOf(p->buttonClaim), false);
            SetShown(ObjectOf(p->buttonLoseIt), false);
            // The bar emptied and the gift granted in one save.
            sw::PreferenceStore::Batch batch;
            PlayerData::SetPercentGift(0);
            // Skins and trails are equipped as well as granted; coins are only added.
            switch (p->giftType) {
                case GiftType::Trail:
                    PlayerData::BuyTrail(p->value);
                    PlayerData::SetCurrentTrail(p->value);
                    break;
                case GiftType::Money:
                    PlayerData::AddCoin(p->value);
                    break;
                case GiftType::Char:
                    PlayerData::BuySkin(p->value);
                    PlayerData::SetCurrentSkin(p->value);
                    break;
            }
            // Uses a handle again, because the panel may be destroyed before the delay is over.
            sw::Tweens::DelayedCall(
                kCloseDelay,
                [self] {
                    if (auto* panel = self.Get()) panel->Hide();
                },
                true);
        },
        {});
}

// Declining costs the progress too: the bar goes back to 0 just as after a claim, but nothing is
// granted.
void GiftPanel::LoseIt() {
    Hide();
    PlayerData::SetPercentGift(0);
}
