/*
 * Writes each part by its stored length, so a view needs no terminating null.
 */
#include "engine/core/print_line.h"

namespace sw {

void PrintLine(std::FILE* to, std::initializer_list<std::string_view> parts) {
    flockfile(to);
    for (std::string_view p : parts) std::fwrite(p.data(), 1, p.size(), to);
    std::fputc('\n', to);
    funlockfile(to);
}

}  // namespace sw
