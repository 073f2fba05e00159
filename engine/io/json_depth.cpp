// JSON nesting guard.
#include "engine/io/json_depth.h"

namespace sw {

size_t JsonNestingDepth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The new maximum is stored before the test, so with limit 512 the 513th open level
            // returns 513 at once.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // An unmatched closer is ignored, since decrementing zero would wrap the unsigned
            // depth.
            --depth;
        }
    }
    return deepest;
}

std::string JsonNestingProblem(std::string_view text) {
    if (JsonNestingDepth(text) <= kMaxJsonNesting) return {};
    return "arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
}

}  // namespace sw
