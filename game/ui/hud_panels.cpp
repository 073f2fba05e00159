// The HUD's calls on its panels.
#include "game/ui/hud_panels.h"

#include "engine/core/game_object.h"

void IngamePanel::StartNewLevel(int) {
    if (auto* b = buttonShop.Get()) b->gameObject()->SetActive(true);
}

void ResultPanel::InitResult(bool win) { isWin = win; }
