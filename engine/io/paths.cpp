// Relative path check, on the text alone: the web game has no file system to ask.
#include "engine/io/paths.h"

namespace sw {

bool StaysUnderRoot(const std::string& relativePath) {
    if (!relativePath.empty() && relativePath[0] == '/') return false;
    for (size_t start = 0; start <= relativePath.size();) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        if (relativePath.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace sw
