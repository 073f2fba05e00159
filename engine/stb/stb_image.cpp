// The one copy of stb_image in the build: PNG only, for image sizes and textures.
// g++ 12 reports stb's PNG reader and a string copy inlined into it falsely in optimised builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wrestrict"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
#pragma GCC diagnostic pop
