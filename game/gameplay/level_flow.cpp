// The level flow: from a finished level to the next board, with the
// interstitial between levels and the once-a-run rate prompt.
#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "game/ui/hud_system.h"
#include "game/ui/rate_ui.h"

void GameManager::SpawnAfterInterstitial() {
    auto* ads = AdsManager::Instance();
    if (ads && ads->HasInters()) {
        sw::Handle<GameManager> self(this);
        // The spawn waits for the ad to close; the callback runs once, at once when nothing shows.
        ads->ShowInterstitial([self] {
            if (auto* gm = self.Get()) gm->SpawnBoard(PlayerData::LevelUnlock());
        });
        return;
    }
    SpawnBoard(PlayerData::LevelUnlock());
}

void GameManager::NextLevel(bool isWatch) {
    Clear();
    // A video was just watched: no interstitial on top of it.
    if (isWatch) SpawnBoard(PlayerData::LevelUnlock());
    else SpawnAfterInterstitial();
    const int threshold = isWatch ? kRateAfterWatched : kRateAfterPlain;
    countPlay = SaturatingAdd(countPlay, 1);
    if (countPlay < threshold || hasShowRate || PlayerData::HasRateUs()) return;
    hasShowRate = true;
    if (auto* hud = HUDSystem::Instance()) hud->Show<RateUI>({}, HUDSystem::ShowType::KeepCurrent);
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
