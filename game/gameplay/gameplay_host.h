// What the board and the level flow ask of the game around them: the
// interstitial between levels, the rate prompt, the sounds of a move. Those
// live above gameplay (ads, ui, shell), so gameplay reaches them only through
// this; game/assembly installs the one implementation.
#pragma once
#include "engine/core/callback.h"

class GameplayHost {
public:
    enum class Sound { Place, Lose, Win };

    virtual ~GameplayHost() = default;
    // Shows an interstitial when one is ready and calls `then` once it has closed;
    // false, with `then` never called, when none is ready.
    virtual bool ShowInterstitial(sw::Callback<void()> then) = 0;
    virtual void ShowRatePrompt() = 0;
    virtual void PlaySound(Sound sound) = 0;

    // Null until the assembly installs one: then no ad shows, no prompt opens, nothing sounds.
    static GameplayHost* Current();
    // Not owned; it outlives every board.
    static void Install(GameplayHost* host);
};
