// Registration of the screens' components.
#include "game/ui/ui_components.h"

#include "engine/resources/component_registry.h"
#include "game/ui/above_banner.h"
#include "game/ui/button_base.h"
#include "game/ui/hud_panels.h"
#include "game/ui/hud_system.h"
#include "game/ui/landscape_rect.h"
#include "game/ui/panel.h"
#include "game/ui/panel_dim.h"
#include "game/ui/reference_size.h"
#include "game/ui/save_notice.h"

using sw::ComponentRegistry;

namespace {

template <class P>
sw::ComponentType<P> RegisterPanel() {
    return ComponentRegistry::Register<P>()
        .Field("tapToHide", &Panel::tapToHide)
        .Field("physicBackEnable", &Panel::physicBackEnable)
        .Field("duplicated", &Panel::duplicated);
}

}  // namespace

void RegisterUIComponents() {
    ComponentRegistry::Register<PanelDim>();
    ComponentRegistry::Register<AboveBanner>();
    ComponentRegistry::Register<ReferenceSize>();
    ComponentRegistry::Register<LandscapeRect>()
        .Field("anchorMin", &LandscapeRect::anchorMin)
        .Field("anchorMax", &LandscapeRect::anchorMax)
        .Field("pivot", &LandscapeRect::pivot)
        .Field("sizeDelta", &LandscapeRect::sizeDelta)
        .Field("anchoredPosition", &LandscapeRect::anchoredPosition);
    ComponentRegistry::Register<ButtonBase>()
        .Field("invokeOnce", &ButtonBase::invokeOnce)
        .Field("activeScale", &ButtonBase::activeScale)
        .Field("interactable", &ButtonBase::interactable)
        .Field("playSoundClick", &ButtonBase::playSoundClick)
        .Field("onClick", &ButtonBase::onClick)
        .Method("ResetInvokeState", &ButtonBase::ResetInvokeState);
    RegisterPanel<Panel>();
    RegisterPanel<IngamePanel>()
        .Field("buttonShop", &IngamePanel::buttonShop)
        .Field("buttonSoundOn", &IngamePanel::buttonSoundOn)
        .Field("buttonSoundOff", &IngamePanel::buttonSoundOff)
        .Field("buttonReplay", &IngamePanel::buttonReplay)
        .Field("levelTxt", &IngamePanel::levelTxt)
        .Field("buttonHint", &IngamePanel::buttonHint)
        .Field("deadEndNotice", &IngamePanel::deadEndNotice)
        .Field("buttonDeadEndReplay", &IngamePanel::buttonDeadEndReplay)
        .Method("OpenShop", &IngamePanel::OpenShop)
        .Method("OnHint", &IngamePanel::OnHint)
        .Method("OnReplay", &IngamePanel::OnReplay)
        .Method("OnClickSound", &IngamePanel::OnClickSound);
    ComponentRegistry::Register<CurencyInfo>()
        .Field("valueText", &CurencyInfo::valueText)
        .Method("AttachListener", &CurencyInfo::AttachListener)
        .Method("DetachListener", &CurencyInfo::DetachListener);
    RegisterPanel<ResultPanel>()
        .Field("winContent", &ResultPanel::winContent)
        .Field("loseContent", &ResultPanel::loseContent)
        .Field("buttonNext", &ResultPanel::buttonNext)
        .Field("buttonReplay", &ResultPanel::buttonReplay)
        .Field("buttonX5", &ResultPanel::buttonX5)
        .Field("buttonSkipLv", &ResultPanel::buttonSkipLv)
        .Field("rewardText", &ResultPanel::rewardText)
        .Field("sliderGift", &ResultPanel::sliderGift)
        .Field("moneyTarget", &ResultPanel::moneyTarget)
        .Field("effectCoin", &ResultPanel::effectCoin);
    RegisterPanel<GiftPanel>()
        .Field("giftBox", &GiftPanel::giftBox)
        .Field("contentChar", &GiftPanel::contentChar)
        .Field("contentTrail", &GiftPanel::contentTrail)
        .Field("money", &GiftPanel::money)
        .Field("buttonClaim", &GiftPanel::buttonClaim)
        .Field("buttonLoseIt", &GiftPanel::buttonLoseIt)
        .Field("giftName", &GiftPanel::giftName);
    RegisterPanel<EnoughGoldPopup>()
        .Field("buttonOK", &EnoughGoldPopup::buttonOK)
        .Field("buttonWatch", &EnoughGoldPopup::buttonWatch);
    RegisterPanel<AdNotReady>().Field("buttonOk", &AdNotReady::buttonOk);
    RegisterPanel<SaveFailedNotice>().Field("buttonOk", &SaveFailedNotice::buttonOk);
    RegisterPanel<RateUI>()
        .Field("rate1", &RateUI::rate1)
        .Field("rate2", &RateUI::rate2)
        .Field("stars", &RateUI::stars)
        .Field("starsFrame2", &RateUI::starsFrame2)
        .Field("maybe", &RateUI::maybe)
        .Field("link", &RateUI::link)
        .Method("ButtonStarClicked", &RateUI::ButtonStarClicked)
        .Method("MaybeLater", &RateUI::MaybeLater);
    ComponentRegistry::Register<HUDSystem>()
        .Method("ShowGift", &HUDSystem::ShowGift)
        .Method("ShowShop", &HUDSystem::ShowShop);
}
