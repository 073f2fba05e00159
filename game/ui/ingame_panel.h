// The in-game panel, on screen while a level is played (the level number, the
// shop until the first move, the sound switch, replay, the hint and the notice
// of a board that can no longer be won), and CurencyInfo, the
// coin label that counts to each new balance wherever a template places it.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "game/framework/event_key.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class IngamePanel : public Panel {
    SW_COMPONENT(IngamePanel)
public:
    // The board's own HUD: Back on the plain board closes nothing.
    IngamePanel() { physicBackEnable = false; }

    // Authored.
    sw::Handle<ButtonBase> buttonShop;
    sw::Handle<ButtonBase> buttonSoundOn;   // visible while sound is on; turns it off
    sw::Handle<ButtonBase> buttonSoundOff;  // visible while sound is off; turns it on
    sw::Handle<ButtonBase> buttonReplay;
    sw::Handle<sw::Text> levelTxt;
    sw::Handle<ButtonBase> buttonHint;
    sw::Handle<sw::GameObject> deadEndNotice;  // shown while the board is a dead end
    sw::Handle<ButtonBase> buttonDeadEndReplay;

    // Called by the HUD at every level start, after the panel is shown.
    virtual void StartNewLevel(int levelStart);
    // The level the label shows, "Level 7".
    static std::string LevelLabel(int level) { return "Level " + std::to_string(level); }

    void OpenShop();
    void OnReplay();
    void OnClickSound();
    // The next move of a shortest win: a rewarded video, or kHintPrice coins
    // when none is ready, pays for the rest of the level. From a dead end it
    // charges nothing and points at the notice's Replay instead.
    void OnHint();
    // Stores the setting and shows the one sound button that matches it.
    void UpdateUISound(bool isActive);

    void Awake() override;
    void OnEnable() override;
    // R replays and M toggles sound, while no other panel is in front; the
    // dead-end notice follows the board, and a hint asked early is given.
    void Update() override;
    void OnDestroy() override;

private:
    void HasMove();
    void UpdateHint();
    bool listening = false;
    bool hintAsked = false;  // pressed before the board's answer was known
};

class CurencyInfo : public sw::Behaviour {
    SW_COMPONENT(CurencyInfo)
public:
    // A count to a total more than this above its start takes kLongCount, any other kShortCount.
    static constexpr int kLongCountStep = 5;
    static constexpr float kLongCount = 0.3f;
    static constexpr float kShortCount = 0.1f;

    sw::Handle<sw::Text> valueText;  // authored
    int changedValue = 0;
    int CurrentValue = 0;
    int lastValue = 0;
    bool hasAssign = false;

    void OnValueChange(EventKey::CoinChange record);
    // Counts `text` from currentCoin to target, one step a frame.
    void IETextCounter(sw::Handle<sw::Text> text, int currentCoin, int target);
    // For templates that subscribe a counter before its first frame; no-ops once it has.
    void AttachListener();
    void DetachListener();

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void SetLabel(int value);
};
