// The panels the HUD routes to, with the calls the HUD makes on them.
#pragma once
#include "game/ui/gift_panel.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/rate_ui.h"
#include "game/ui/result_panel.h"
