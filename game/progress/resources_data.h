// The holder of the shop catalogue: a surviving single-instance component that
// loads the catalogue on first use and, when created, loads the player record.
// It must exist before any screen or the avatar uses the player record.
#pragma once
#include <memory>

#include "game/framework/singleton.h"
#include "game/progress/shop_hard_data.h"

class ResourcesData : public SingletonFreeAlive<ResourcesData> {
    SW_COMPONENT(ResourcesData)
public:
    static constexpr const char* kShopDataPath = "ShopData";

    // The catalogue, loaded once; on failure an error is logged, the result is
    // null, and the next call tries again.
    std::shared_ptr<ShopHardData> ShopData();

protected:
    // Registers (or is rejected), then loads the player record; a rejected
    // second holder loads it too, which gives the same record.
    void Awake() override;

private:
    std::shared_ptr<ShopHardData> shopData;
};

// Registers the progress components with the component registry and the
// catalogue and sprite asset types with the loader; called once at start-up.
void RegisterProgressComponents();
