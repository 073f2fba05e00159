// The catalogue holder.
#include "game/progress/resources_data.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "game/progress/player_data.h"

// Ties the catalogue and the player record to one component: creation loads the record, while the
// catalogue waits for its first request and is then shared from the cached pointer.
void ResourcesData::Awake() {
    SingletonFreeAlive<ResourcesData>::Awake();
    // Static only from here: a rejected holder is already gone.
    PlayerData::LoadPlayerData();
}

std::shared_ptr<ShopHardData> ResourcesData::ShopData() {
    if (!shopData) {
        // The loader must know the type before Load; repeated calls are harmless.
        ShopHardData::RegisterAssetType();
        shopData = sw::Resources::Load<ShopHardData>(kShopDataPath);
    }
    if (!shopData) sw::Log::Error("Cannot load resources path: ShopData");
    return shopData;
}

void RegisterProgressComponents() {
    static constexpr sw::ComponentDecl kTypes[] = {sw::ComponentOf<ResourcesData>()};
    sw::ComponentRegistry::Register(kTypes);
    ShopHardData::RegisterAssetType();
}
