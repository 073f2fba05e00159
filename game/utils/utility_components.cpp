// The utilities' entries in the component registry.
#include "game/utils/utility_components.h"

#include "engine/resources/component_registry.h"
#include "game/utils/object_pool.h"
#include "game/utils/ripple_button.h"

void RegisterUtilityComponents() {
    // The browser build's assets are packed with it and none of them uses a
    // utility: registered there, they would only be code nobody can reach.
#ifndef __EMSCRIPTEN__
    static constexpr sw::FieldDecl kPoolManager[] = {SW_FIELD(PoolManager, startupPools)};
    static constexpr sw::ComponentDecl kTypes[] = {sw::ComponentOf<PoolManager>(kPoolManager)};
    sw::ComponentRegistry::Register(kTypes);
    RegisterRippleButton();
#endif
}
