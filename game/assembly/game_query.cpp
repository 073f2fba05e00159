// Game queries for bots.
#include "game/assembly/game_query.h"

#include "engine/core/engine.h"
#include "game/gameplay/game_manager.h"

namespace {

// Looked up, never made: Instance() would create an empty board controller before the home scene.
GameManager* FindBoard() { return sw::Engine::Current().FindObjectOfType<GameManager>(); }

struct WayOn {
    const char* panel;
    const char* widget;
};
constexpr WayOn kWaysOn[] = {
    {"ResultPanel", "ResultPanel.buttonNext"},  // the plain reward, then the next level
    {"GiftPanel", "GiftPanel.buttonLoseIt"},
    {"RateUI", "RateUI.maybe"},
    {"EnoughGoldPopup", "EnoughGoldPopup.buttonOK"},
    {"AdNotReady", "AdNotReady.buttonOk"},
};

}  // namespace

const sw::rules::BoardState* CurrentBoard() {
    GameManager* gm = FindBoard();
    return gm ? &gm->Board() : nullptr;
}

bool BoardMoving() {
    GameManager* gm = FindBoard();
    return gm && gm->IsMove();
}

std::string PlainWayOn(const std::string& panel) {
    for (const WayOn& w : kWaysOn)
        if (panel == w.panel) return w.widget;
    return {};
}
