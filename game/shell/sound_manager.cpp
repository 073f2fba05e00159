// Sound player.
#include "game/shell/sound_manager.h"

#include "game/progress/player_data.h"

// One-shot sounds share a single path that checks the setting, then the source. The theme is
// controlled by volume instead, so muting it does not stop its playback.
void SoundManager::PlayIfOn(const sw::Handle<sw::AudioSource>& source) {
    if (!PlayerData::IsSound()) return;
    if (auto* s = source.Get()) s->Play();
}

void SoundManager::PlayTheme() {
    if (!PlayerData::IsSound()) return;
    if (auto* s = themeSound.Get()) s->SetVolume(kThemeVolume);
}

void SoundManager::StopTheme() {
    // No setting check here, so the theme can still be muted after sound has been switched off.
    if (auto* s = themeSound.Get()) s->SetVolume(0);
}

void SoundManager::PlayButtonSound() {
    PlayIfOn(buttonSound);
}
void SoundManager::PlaceSound() {
    PlayIfOn(placeSound);
}
void SoundManager::LoseSound() {
    PlayIfOn(loseSound);
}
void SoundManager::PlayWinSound() {
    PlayIfOn(clapSound);
    PlayIfOn(winSound);
}
void SoundManager::CoinSound() {
    PlayIfOn(coinSound);
}
void SoundManager::UnlockSound() {
    PlayIfOn(unlockSound);
}
