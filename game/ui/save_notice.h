// Tells the player, once per run, that progress cannot be saved: a failed
// write of the preference store (an unwritable data folder, a full browser
// storage) otherwise only reaches the log. A failure before the HUD exists
// (the logo scene) is told when the HUD starts.
#pragma once
#include "engine/core/object.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class SaveFailedNotice : public Panel {
    SW_COMPONENT(SaveFailedNotice)
public:
    sw::Handle<ButtonBase> buttonOk;  // authored; closes the notice
    void Start() override;

    // Listens to the preference store's failures; StartGame calls it.
    static void Watch();
    // Shows the notice if a failure is waiting to be told and a HUD is there.
    static void TellPending();
    // A new run: nothing failed, nothing told.
    static void Reset();

private:
    static inline bool failed = false;
    static inline bool told = false;
};
