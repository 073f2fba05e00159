// The C library's sinf, cosf and tanf for the web build, from engine/core/trig.h. This
// library links ahead of libc, so these stand in for libc's, whose reduction of huge
// arguments the game never needs.
#include "engine/core/trig.h"

extern "C" {
float sinf(float x) {
    return sw::trig::Sin(x);
}
float cosf(float x) {
    return sw::trig::Cos(x);
}
float tanf(float x) {
    return sw::trig::Tan(x);
}
}
