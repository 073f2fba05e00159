// The utilities' entries in the component registry.
#include "game/utils/utility_components.h"

#include "engine/resources/component_registry.h"
#include "game/utils/object_pool.h"
#include "game/utils/ripple_button.h"

void RegisterUtilityComponents() {
    sw::ComponentRegistry::Register<PoolManager>().Field("startupPools", &PoolManager::startupPools);
    RegisterRippleButton();
}
