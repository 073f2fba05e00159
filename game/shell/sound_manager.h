// The sound player: one authored audio source per sound, played only while the
// player's sound setting is on (read afresh at every call).
#pragma once
#include "engine/core/object.h"
#include "engine/render/render.h"
#include "game/framework/singleton.h"

class SoundManager : public SingletonFreeAlive<SoundManager> {
    SW_COMPONENT(SoundManager)
public:
    static constexpr float kThemeVolume = 0.3f;

    // Authored sources, one per sound; an unset source is skipped silently.
    sw::Handle<sw::AudioSource> themeSound;  // plays continuously; only its volume is set here
    sw::Handle<sw::AudioSource> buttonSound;
    sw::Handle<sw::AudioSource> placeSound;
    sw::Handle<sw::AudioSource> clapSound;
    sw::Handle<sw::AudioSource> winSound;
    sw::Handle<sw::AudioSource> unlockSound;
    sw::Handle<sw::AudioSource> loseSound;
    sw::Handle<sw::AudioSource> coinSound;

    void Start() override { PlayTheme(); }

    // Theme volume 0.3 with sound on; nothing with sound off (the authored volume stays).
    void PlayTheme();
    // Theme volume 0, whatever the setting.
    void StopTheme();
    void PlayButtonSound();
    void PlaceSound();
    void LoseSound();
    // The applause and the jingle together.
    void PlayWinSound();
    void CoinSound();
    void UnlockSound();

private:
    // Restarts the source from the beginning when sound is on.
    static void PlayIfOn(const sw::Handle<sw::AudioSource>& source);
};
