// The one copy of stb_image_write in the build: the window's screenshots.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
