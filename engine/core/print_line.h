// One line to a stream without the printf family, which would bring libc's
// whole formatter into the web build for a handful of messages.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace sw {

// The parts, then a newline, under the stream's lock: a line written by
// another thread meanwhile never lands inside this one.
void PrintLine(std::FILE* to, std::initializer_list<std::string_view> parts);

}  // namespace sw
