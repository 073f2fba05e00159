// GLSL without its comments and layout, made while compiling: the web build
// downloads the shaders as text, and the source stays written for reading.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace sw::gl {

namespace glsl_detail {
constexpr bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// A space between these would not be there for nothing: two words, "- -" (not a
// decrement), "/ /" (not a comment).
constexpr bool NeedsSpace(char before, char after) {
    if (IsWordChar(before) && IsWordChar(after)) return true;
    if ((before == '+' || before == '-') && (after == '+' || after == '-')) return true;
    return before == '/' && (after == '/' || after == '*');
}
}  // namespace glsl_detail

// Writes the minified `src` to `out` when it is not null; returns its length either way.
// A preprocessor line keeps its own line, as the preprocessor needs.
constexpr std::size_t MinifyGlsl(std::string_view src, char* out) {
    using namespace glsl_detail;
    std::size_t n = 0;
    auto put = [&](char c) {
        if (out) out[n] = c;
        ++n;
    };
    char last = '\n';        // the last character written
    bool spaced = false;     // whitespace or a comment since it
    bool directive = false;  // inside a preprocessor line
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const std::size_t end = src.find("*/", i + 2);
            i = end == std::string_view::npos ? src.size() : end + 2;
            spaced = true;
            continue;
        }
        if (c == '\n' && directive) {
            put('\n');
            last = '\n';
            directive = spaced = false;
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            spaced = true;
            ++i;
            continue;
        }
        if (c == '#' && last != '\n') {
            put('\n');
            last = '\n';
        }
        if (c == '#') directive = true;
        if (spaced && last != '\n' && NeedsSpace(last, c)) put(' ');
        put(c);
        last = c;
        spaced = false;
        ++i;
    }
    if (directive) put('\n');
    return n;
}

// The minified text of a GLSL source held in a constant array, terminated.
template <const auto& Src>
inline constexpr auto kMinifiedGlsl = [] {
    constexpr std::string_view src(Src, sizeof Src - 1);
    std::array<char, MinifyGlsl(src, nullptr) + 1> text{};
    MinifyGlsl(src, text.data());
    return text;
}();

}  // namespace sw::gl
