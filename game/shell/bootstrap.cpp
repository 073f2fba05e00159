// Boot object.
#include "game/shell/bootstrap.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/ads/ads_manager.h"

void Bootstrap::Awake() {
    sw::DontDestroyOnLoad(gameObject());
    if (preloadAds) PreloadAds();
}

// Reading Instance creates the facade (and starts the SDK) unless it exists;
// parented here, it survives with the boot object.
void Bootstrap::PreloadAds() {
    AdsManager::Instance()->Preload(transform());
}
