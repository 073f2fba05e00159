// The one copy of stb_image in the build: PNG only, for image sizes and textures.
#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 reports stb's PNG reader and a string copy inlined into it falsely in optimised builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
