// Readable C++ names of types, for log lines: "GameManager" for a global
// class, "Tarn::EventDispatcher" for one in a namespace.
#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Tarn::Private {

// The qualified name as written in code, without "class"/"struct".
template <class T>
const std::string& TypeFullName() {
    static const std::string name = [] {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> text(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        return std::string(status == 0 && text ? text.get() : typeid(T).name());
    }();
    return name;
}

// The name without its namespaces ("Tarn::Foo<Bar::Baz>" gives "Foo<Bar::Baz>").
template <class T>
const std::string& TypeShortName() {
    static const std::string name = [] {
        const std::string& full = TypeFullName<T>();
        int depth = 0;
        size_t start = 0;
        for (size_t i = 0; i + 1 < full.size(); ++i) {
            if (full[i] == '<') ++depth;
            else if (full[i] == '>') --depth;
            else if (depth == 0 && full[i] == ':' && full[i + 1] == ':') start = i + 2;
        }
        return full.substr(start);
    }();
    return name;
}

}  // namespace Tarn::Private
