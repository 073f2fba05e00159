// What a bot may ask of the running game, never making anything to answer:
// the board's rules state, whether a slide is playing, the hints, and for a shown
// panel the button that goes on along the plain way through the game. The
// rules core and its solver come with it: a bot plans with the game's own rules.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "game/gameplay/rules/board_rules.h"
#include "game/gameplay/rules/solver.h"

namespace sw {
class GameObject;
}
class GameManager;

class BoardQuery {
public:
    // The board as the rules see it, or null before a board controller exists.
    const sw::rules::BoardState* Board();
    // A slide is playing: a swipe now would not be taken.
    bool Moving();
    // The in-game panel's hint button, or null while that panel is not up.
    sw::GameObject* HintButton();
    // Tells each hint shown: the next move of a shortest win.
    [[nodiscard]] static sw::ScopedConnection OnHint(sw::Callback<void(sw::rules::Direction)> slot);

private:
    GameManager* Find();
    sw::Handle<GameManager> gm_;  // found once per board controller, not every frame
};

// Whether the shown panel of that type (its type name) has a way on at all.
bool HasWayOn(const std::string& panel);
// The shown panel's way on while the UI reports it pressable (UI::Pressables:
// visible, on top, interactive); null otherwise.
sw::GameObject* PressableWayOn(const std::string& panel);

// The ways off the plain one a player may take, for a bot that spends and earns
// as players do. Each is a button, null unless the UI reports it pressable.
enum class Choice {
    VideoReward,  // a won level's bigger reward, for a rewarded video
    SkipLevel,    // a lost level passed, for a rewarded video
    Replay,       // a lost level played again
    ClaimGift,    // the full gift bar's gift, for a rewarded video
    LoseGift,     // the gift given up
    OpenShop,     // from the board, before its first move
    TrailsTab,    // the shop's second list
    LeaveShop,    // back to the board
};
sw::GameObject* PressableChoice(Choice choice);
// What the open shop offers on its shown tab: the items not owned whose button
// is pressable, with their price in coins (0: unlocked by a video).
struct ShopOffer {
    sw::GameObject* button;
    int price;
};
std::vector<ShopOffer> PressableOffers();
// The player's stored balance.
int Coins();
