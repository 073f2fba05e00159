// HUDSystem: the game's panel stack, placed in the home scene on the HUD
// canvas. Turns bus events into panels (the in-game panel at each level start,
// the result at each level end, the two notices), opens the gift and the shop
// for panels that ask, and closes the top panel on the back key (Escape; the
// platforms map the browser's and the phone's back to it).
//
// Every show keeps the panel below and moves the shown panel last among the
// HUD's children, so it is drawn in front of those shown before it.
#pragma once
#include "engine/core/component.h"
#include "game/framework/event_key.h"
#include "game/ui/ui_panels.h"

class HUDSystem : public UIPanels<HUDSystem> {
    SW_COMPONENT(HUDSystem)
public:
    // Called by the result panel when the gift bar is full.
    void ShowGift();
    // Called by the in-game panel's shop button.
    void ShowShop();

protected:
    // Does not claim the instance slot nor survive scene loads: Instance() finds
    // the HUD of the current scene. Registers the level-start handler here
    // because the board publishes the first level start from its own Start.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnStartNewLevel(EventKey::StartNewLevel e);
    void OnShowResult(EventKey::ShowResult e);
    void OnNotEnoughGold();
    void OnAdNotReady();
    // Brings a shown panel to the front; a null one (not shown) is skipped.
    static void ToFront(Panel* panel);
};
