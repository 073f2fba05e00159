// Panel show and hide.
#include "game/ui/panel.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/ui/ui_panels.h"

// Switches a panel's object on or off and then signals the change, with Show deciding whether a
// later Hide destroys it.
void Panel::Show(const PanelData&, bool duplicatedCopy) {
    duplicated = duplicatedCopy;
    gameObject()->SetActive(true);
    PanelSignal::Emit(*this, PanelSignal::Change::Shown);
}

void Panel::Hide(const PanelData&) {
    // Leaves the stack first, before the object is deactivated or destroyed.
    if (PanelStack* stack = stack_.Get()) stack->Left(*this);
    if (duplicated)
        sw::Destroy(gameObject());
    else
        gameObject()->SetActive(false);
    PanelSignal::Emit(*this, PanelSignal::Change::Hidden);
}

void Panel::Back() {
    if (PhysicBackEnable()) Hide();
}
