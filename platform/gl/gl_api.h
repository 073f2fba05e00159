// The one place that includes the GL headers: GLES 2.0 on desktop (through
// libGLESv2) and WebGL 1 under Emscripten share the same entry points.
#pragma once
#include <GLES2/gl2.h>
