// The level flow: from a finished level to the next board, with the
// interstitial between levels and the once-a-run rate prompt.
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_host.h"
#include "game/progress/player_data.h"

namespace {
GameplayHost* host = nullptr;
}  // namespace

GameplayHost* GameplayHost::Current() {
    return host;
}
void GameplayHost::Install(GameplayHost* h) {
    host = h;
}

void GameManager::SpawnAfterInterstitial() {
    sw::Handle<GameManager> self(this);
    // The spawn waits for the ad to close; the callback runs once, at once when nothing shows.
    auto* h = GameplayHost::Current();
    if (h && h->ShowInterstitial([self] {
            if (auto* gm = self.Get()) gm->SpawnBoard(PlayerData::LevelUnlock());
        }))
        return;
    SpawnBoard(PlayerData::LevelUnlock());
}

void GameManager::NextLevel(bool isWatch) {
    Clear();
    // A video was just watched: no interstitial on top of it.
    if (isWatch)
        SpawnBoard(PlayerData::LevelUnlock());
    else
        SpawnAfterInterstitial();
    const int threshold = isWatch ? kRateAfterWatched : kRateAfterPlain;
    countPlay = SaturatingAdd(countPlay, 1);
    if (countPlay < threshold || hasShowRate || PlayerData::HasRateUs()) return;
    hasShowRate = true;
    if (auto* h = GameplayHost::Current()) h->ShowRatePrompt();
}

void GameManager::Replay() {
    Clear();
    SpawnAfterInterstitial();
}

void GameManager::SkipLevel() {
    Clear();
    PlayerData::SetLevelUnlock(SaturatingAdd(PlayerData::LevelUnlock(), 1));
    SpawnBoard(PlayerData::LevelUnlock());
}
