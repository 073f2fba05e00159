// Game queries for bots.
#include "game/assembly/game_query.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/ui/hud_system.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/panel.h"

namespace {

// The shown panel of that type, the last opened when several are.
const Panel* Shown(const std::string& type) {
    auto* hud = sw::Engine::Current().FindObjectOfType<HUDSystem>();
    if (!hud) return nullptr;
    const Panel* found = nullptr;
    for (const auto& h : hud->panels)
        if (const Panel* p = h.Get(); p && p->gameObject()->activeInHierarchy() && type == p->TypeName())
            found = p;
    return found;
}

}  // namespace

GameManager* BoardQuery::Find() {
    // Looked up, never made: Instance() would create an empty board controller before the home scene.
    if (!gm_) gm_ = sw::Engine::Current().FindObjectOfType<GameManager>();
    return gm_.Get();
}

const sw::rules::BoardState* BoardQuery::Board() {
    GameManager* gm = Find();
    return gm ? &gm->Board() : nullptr;
}

bool BoardQuery::Moving() {
    GameManager* gm = Find();
    return gm && gm->IsMove();
}

sw::GameObject* BoardQuery::HintButton() {
    auto* panel = sw::Engine::Current().FindObjectOfType<IngamePanel>();
    ButtonBase* button = panel ? panel->buttonHint.Get() : nullptr;
    return button ? button->gameObject() : nullptr;
}

sw::ScopedConnection BoardQuery::OnHint(std::function<void(sw::rules::Direction)> slot) {
    return BoardWatch().hinted.Connect(std::move(slot));
}

bool HasWayOn(const std::string& panel) {
    const Panel* p = Shown(panel);
    return p && p->WayOn();
}

sw::GameObject* PressableWayOn(const std::string& panel) {
    const Panel* p = Shown(panel);
    sw::GameObject* way = p ? p->WayOn() : nullptr;
    if (!way) return nullptr;
    for (const sw::Pressable& pressable : sw::UI::Pressables(sw::UI::Refresh()))
        if (pressable.object == way) return way;
    return nullptr;
}
