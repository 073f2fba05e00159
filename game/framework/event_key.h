// The event records of the game, published and listened to by record type on
// the event bus. Each record is a small value: copied when passed, never shared.
#pragma once
#include <concepts>

namespace Tarn {

// Marker base of every event record; the bus accepts only types derived from it.
struct IEventParams {};

// A type the bus can key, copy and hand to typed listeners.
template <class T>
concept EventRecord = std::derived_from<T, IEventParams> && std::copy_constructible<T>;

}  // namespace Tarn

// Container of the nine records of the game.
class EventKey : public Tarn::IEventParams {
public:
    // The level just spawned.
    struct StartNewLevel : Tarn::IEventParams {
        int levelStart = 0;
        StartNewLevel() = default;
        explicit StartNewLevel(int levelStart) : levelStart(levelStart) {}
    };
    // A won (true) or lost (false) level.
    struct ShowResult : Tarn::IEventParams {
        bool isWin = false;
        ShowResult() = default;
        explicit ShowResult(bool isWin) : isWin(isWin) {}
    };
    // The new coin balance, not the difference.
    struct CoinChange : Tarn::IEventParams {
        int numberChange = 0;
        CoinChange() = default;
        explicit CoinChange(int numberChange) : numberChange(numberChange) {}
    };
    // A purchase was refused for lack of coins.
    struct NotEnoughGold : Tarn::IEventParams {};
    // A rewarded video was asked for and none is ready.
    struct AdNotReady : Tarn::IEventParams {};
    // A swipe was accepted.
    struct HasMove : Tarn::IEventParams {};
    // The equipped skin changed; listeners read the equipped skin from the player data.
    struct ChangeSkin : Tarn::IEventParams {
        int skinId = 0;
        ChangeSkin() = default;
        explicit ChangeSkin(int skinId) : skinId(skinId) {}
    };
    // The equipped trail changed.
    struct ChangeTrail : Tarn::IEventParams {
        int trailId = 0;
        ChangeTrail() = default;
        explicit ChangeTrail(int trailId) : trailId(trailId) {}
    };
    // The skin to show in the character preview.
    struct PreviewChar : Tarn::IEventParams {
        int id = 0;
        PreviewChar() = default;
        explicit PreviewChar(int id) : id(id) {}
    };
};
