// Registration of the utilities' components: PoolManager with its start-up
// pools, and RippleButton with ButtonBase's fields (registering the screens'
// components first when they are not yet). Idempotent. The browser build
// registers none: no asset it ships uses them.
#pragma once

void RegisterUtilityComponents();
