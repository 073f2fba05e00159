// Boot object.
#include "game/shell/bootstrap.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

void Bootstrap::Awake() {
    sw::DontDestroyOnLoad(gameObject());
    if (preloadAds) PreloadAds();
}

// Without an ads facade there is nothing to start; once it exists this reads
// its Instance and parents it under the boot object.
void Bootstrap::PreloadAds() {}
