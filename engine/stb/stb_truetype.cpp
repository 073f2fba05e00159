// The one copy of stb_truetype in the build: label metrics and the font baker.
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
