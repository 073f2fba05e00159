// A guard for JSON from outside the program: how deeply arrays and objects
// nest, found without recursion so that it can run before any parser does.
// The parsers, their copies and their destructors recurse once per level, so a
// small file of brackets would otherwise exhaust the stack.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sw {

// Deeper than any authored asset, save or record (templates stay within 64 objects).
inline constexpr size_t kMaxJsonNesting = 512;

// The deepest nesting of [ and { outside strings; stops counting past `limit`.
size_t JsonNestingDepth(std::string_view text, size_t limit = kMaxJsonNesting);

// Empty when the text nests at most kMaxJsonNesting deep, else the reason.
std::string JsonNestingProblem(std::string_view text);

}  // namespace sw
