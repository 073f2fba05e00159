// Registration of the screens' components.
#include "game/ui/ui_components.h"

#include "engine/resources/component_registry.h"
#include "game/ui/button_base.h"
#include "game/ui/hud_panels.h"
#include "game/ui/hud_system.h"
#include "game/ui/panel.h"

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
    ComponentRegistry::Register<ButtonBase>()
        .Field("invokeOnce", &ButtonBase::invokeOnce)
        .Field("activeScale", &ButtonBase::activeScale)
        .Field("interactable", &ButtonBase::interactable)
        .Field("playSoundClick", &ButtonBase::playSoundClick)
        .Field("onClick", &ButtonBase::onClick)
        .Method("ResetInvokeState", &ButtonBase::ResetInvokeState);
    RegisterPanel<Panel>();
    RegisterPanel<IngamePanel>().Field("buttonShop", &IngamePanel::buttonShop);
    RegisterPanel<ResultPanel>();
    RegisterPanel<GiftPanel>();
    RegisterPanel<EnoughGoldPopup>();
    RegisterPanel<AdNotReady>();
    RegisterPanel<RateUI>();
    ComponentRegistry::Register<HUDSystem>().Method("ShowGift", &HUDSystem::ShowGift).Method("ShowShop", &HUDSystem::ShowShop);
}
