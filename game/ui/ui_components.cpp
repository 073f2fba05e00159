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

// A panel's table starts with the fields every panel has.
#define PANEL_FIELDS(P) SW_FIELD(P, tapToHide), SW_FIELD(P, physicBackEnable), SW_FIELD(P, duplicated)

// Builds a field table for each component with authored members and a method table for some, then
// joins each type to its tables in kTypes and hands that list to the registry in one call. A new
// component needs an entry there; a table that no entry names has no effect. The tables are
// static, so they outlive this call and pointers to them stay valid.
void RegisterUIComponents() {
    static constexpr sw::FieldDecl kLandscapeRect[] = {
        SW_FIELD(LandscapeRect, anchorMin), SW_FIELD(LandscapeRect, anchorMax),
        SW_FIELD(LandscapeRect, pivot), SW_FIELD(LandscapeRect, sizeDelta),
        SW_FIELD(LandscapeRect, anchoredPosition)};
    // onClick is an event, so it sits here beside the plain settings, while code can still add
    // listeners to it, as ResultPanel::Start does.
    static constexpr sw::FieldDecl kButtonBase[] = {
        SW_FIELD(ButtonBase, invokeOnce), SW_FIELD(ButtonBase, activeScale),
        SW_FIELD(ButtonBase, interactable), SW_FIELD(ButtonBase, playSoundClick),
        SW_FIELD(ButtonBase, onClick)};
    static constexpr sw::MethodDecl kButtonBaseMethods[] = {SW_METHOD(ButtonBase, ResetInvokeState)};
    static constexpr sw::FieldDecl kPanel[] = {PANEL_FIELDS(Panel)};
    // The macro gets the concrete class because each panel's table repeats the shared fields and
    // does not take them from kPanel. A new panel's table without it would lack tapToHide,
    // physicBackEnable and duplicated.
    static constexpr sw::FieldDecl kIngamePanel[] = {PANEL_FIELDS(IngamePanel),
                                                     SW_FIELD(IngamePanel, buttonShop),
                                                     SW_FIELD(IngamePanel, buttonSoundOn),
                                                     SW_FIELD(IngamePanel, buttonSoundOff),
                                                     SW_FIELD(IngamePanel, buttonReplay),
                                                     SW_FIELD(IngamePanel, levelTxt),
                                                     SW_FIELD(IngamePanel, buttonHint),
                                                     SW_FIELD(IngamePanel, deadEndNotice),
                                                     SW_FIELD(IngamePanel, buttonDeadEndReplay)};
    static constexpr sw::MethodDecl kIngamePanelMethods[] = {
        SW_METHOD(IngamePanel, OpenShop), SW_METHOD(IngamePanel, OnHint), SW_METHOD(IngamePanel, OnReplay),
        SW_METHOD(IngamePanel, OnClickSound)};
    // No PANEL_FIELDS here: this type is registered with its one field alone.
    static constexpr sw::FieldDecl kCurencyInfo[] = {SW_FIELD(CurencyInfo, valueText)};
    static constexpr sw::MethodDecl kCurencyInfoMethods[] = {SW_METHOD(CurencyInfo, AttachListener),
                                                             SW_METHOD(CurencyInfo, DetachListener)};
    // Lists the handles marked as authored in the class. isWin, leaving and watching stay out,
    // being run-time state that InitResult sets at each showing. There is no method table: Start
    // binds the four buttons in code.
    static constexpr sw::FieldDecl kResultPanel[] = {
        PANEL_FIELDS(ResultPanel),           SW_FIELD(ResultPanel, winContent),
        SW_FIELD(ResultPanel, loseContent),  SW_FIELD(ResultPanel, buttonNext),
        SW_FIELD(ResultPanel, buttonReplay), SW_FIELD(ResultPanel, buttonX5),
        SW_FIELD(ResultPanel, buttonSkipLv), SW_FIELD(ResultPanel, rewardText),
        SW_FIELD(ResultPanel, sliderGift),   SW_FIELD(ResultPanel, moneyTarget),
        SW_FIELD(ResultPanel, effectCoin)};
    static constexpr sw::FieldDecl kGiftPanel[] = {
        PANEL_FIELDS(GiftPanel),           SW_FIELD(GiftPanel, giftBox), SW_FIELD(GiftPanel, contentChar),
        SW_FIELD(GiftPanel, contentTrail), SW_FIELD(GiftPanel, money),   SW_FIELD(GiftPanel, buttonClaim),
        SW_FIELD(GiftPanel, buttonLoseIt), SW_FIELD(GiftPanel, giftName)};
    static constexpr sw::FieldDecl kEnoughGoldPopup[] = {PANEL_FIELDS(EnoughGoldPopup),
                                                         SW_FIELD(EnoughGoldPopup, buttonOK),
                                                         SW_FIELD(EnoughGoldPopup, buttonWatch)};
    static constexpr sw::FieldDecl kAdNotReady[] = {PANEL_FIELDS(AdNotReady), SW_FIELD(AdNotReady, buttonOk)};
    // The failed and told flags are static and belong to the run, not to an instance, so the
    // button is the only field added to the shared ones.
    static constexpr sw::FieldDecl kSaveFailedNotice[] = {PANEL_FIELDS(SaveFailedNotice),
                                                          SW_FIELD(SaveFailedNotice, buttonOk)};
    static constexpr sw::FieldDecl kRateUI[] = {PANEL_FIELDS(RateUI),          SW_FIELD(RateUI, rate1),
                                                SW_FIELD(RateUI, rate2),       SW_FIELD(RateUI, stars),
                                                SW_FIELD(RateUI, starsFrame2), SW_FIELD(RateUI, maybe),
                                                SW_FIELD(RateUI, link)};
    static constexpr sw::MethodDecl kRateUIMethods[] = {SW_METHOD(RateUI, ButtonStarClicked),
                                                        SW_METHOD(RateUI, MaybeLater)};
    // HUDSystem lists methods but no fields, so its entry in kTypes passes an empty {} first to
    // keep the methods in second place. Its panels and activing lists are filled at run time.
    static constexpr sw::MethodDecl kHUDSystemMethods[] = {SW_METHOD(HUDSystem, ShowGift),
                                                           SW_METHOD(HUDSystem, ShowShop)};
    // Types without a table have just their type listed; ReferenceSize, for one, declares no
    // fields. For a panel the class name matters beyond this list: PanelStack builds the template
    // path from it and compares it with TypeName, so renaming a class means renaming its template
    // too.
    static constexpr sw::ComponentDecl kTypes[] = {
        sw::ComponentOf<PanelDim>(),
        sw::ComponentOf<AboveBanner>(),
        sw::ComponentOf<ReferenceSize>(),
        sw::ComponentOf<LandscapeRect>(kLandscapeRect),
        sw::ComponentOf<ButtonBase>(kButtonBase, kButtonBaseMethods),
        sw::ComponentOf<Panel>(kPanel),
        sw::ComponentOf<IngamePanel>(kIngamePanel, kIngamePanelMethods),
        sw::ComponentOf<CurencyInfo>(kCurencyInfo, kCurencyInfoMethods),
        sw::ComponentOf<ResultPanel>(kResultPanel),
        sw::ComponentOf<GiftPanel>(kGiftPanel),
        sw::ComponentOf<EnoughGoldPopup>(kEnoughGoldPopup),
        sw::ComponentOf<AdNotReady>(kAdNotReady),
        sw::ComponentOf<SaveFailedNotice>(kSaveFailedNotice),
        sw::ComponentOf<RateUI>(kRateUI, kRateUIMethods),
        sw::ComponentOf<HUDSystem>({}, kHUDSystemMethods)};
    ComponentRegistry::Register(kTypes);
}
