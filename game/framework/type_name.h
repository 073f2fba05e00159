// Readable C++ names of types, for log lines: "GameManager" for a global
// class, "Tarn::EventDispatcher" for one in a namespace. The name is cut out
// of the compiler's function signature at compile time, so neither a run-time
// demangler nor the signature text ends up in the program.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Tarn::Private {

template <class T>
constexpr std::string_view Signature() {
    return __PRETTY_FUNCTION__;
}

// "... Signature() [with T = X; ...]" (GCC) or "... Signature() [T = X]" (Clang).
constexpr std::string_view NameInSignature(std::string_view sig) {
    size_t start = sig.find("T = ");
    if (start == std::string_view::npos) return sig;
    start += 4;
    size_t end = sig.find(';', start);
    if (end == std::string_view::npos) end = sig.rfind(']');
    if (end == std::string_view::npos || end < start) end = sig.size();
    return sig.substr(start, end - start);
}

// Both compilers' spellings of an anonymous namespace read as the demangler writes it.
constexpr std::string_view kGccAnonymous = "{anonymous}";
constexpr std::string_view kAnonymous = "(anonymous namespace)";

constexpr size_t ReadableLength(std::string_view raw) {
    size_t n = 0;
    for (size_t i = 0; i < raw.size();) {
        if (raw.substr(i, kGccAnonymous.size()) == kGccAnonymous) {
            n += kAnonymous.size();
            i += kGccAnonymous.size();
        } else {
            ++n;
            ++i;
        }
    }
    return n;
}

template <size_t N>
constexpr std::array<char, N + 1> Readable(std::string_view raw) {
    std::array<char, N + 1> out{};
    size_t o = 0;
    for (size_t i = 0; i < raw.size();) {
        if (raw.substr(i, kGccAnonymous.size()) == kGccAnonymous) {
            for (char c : kAnonymous) out[o++] = c;
            i += kGccAnonymous.size();
        } else {
            out[o++] = raw[i++];
        }
    }
    return out;
}

template <class T>
struct TypeNameText {
    static constexpr std::string_view raw = NameInSignature(Signature<T>());
    static constexpr auto text = Readable<ReadableLength(raw)>(raw);
};

// The qualified name as written in code, without "class"/"struct".
template <class T>
const std::string& TypeFullName() {
    static const std::string name(TypeNameText<T>::text.data(), TypeNameText<T>::text.size() - 1);
    return name;
}

// The name without its namespaces ("Tarn::Foo<Bar::Baz>" gives "Foo<Bar::Baz>").
std::string WithoutNamespaces(const std::string& full);

template <class T>
const std::string& TypeShortName() {
    static const std::string name = WithoutNamespaces(TypeFullName<T>());
    return name;
}

}  // namespace Tarn::Private
