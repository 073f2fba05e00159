// The JSON value the game reads and writes: authored assets, the preference
// table, analytics records and the trace. Objects keep their members in
// insertion order, because member order is part of several file formats.
//
// The member names follow the widely used C++ JSON interface (contains, is_*,
// get<T>, operator[], items, dump), so code reads the same as before. It never
// throws: a read of a missing member or of the wrong kind yields null, zero or
// an empty string, and parse failures come back as a discarded value with the
// place they happened.
//
// Strings, arrays and objects live inside the value itself: a parsed document
// costs one allocation per array or object and per string too long for the
// string's own buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sw {

struct JsonMember;

struct JsonParseError {
    size_t byte = 0;  // 1-based, as far as the parser read
    size_t line = 1, column = 1;
    std::string message;  // what was wrong there
    // "line L, column C (byte B): message"
    std::string ToString() const;
};

class Json {
public:
    enum class Type : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object, Discarded };
    using Array = std::vector<Json>;
    using Object = std::vector<JsonMember>;

    Json() noexcept : type_(Type::Null) {}
    Json(std::nullptr_t) noexcept : type_(Type::Null) {}
    Json(bool b) noexcept : type_(Type::Boolean) { u_.b = b; }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Json(T v)
    noexcept {
        if constexpr (std::is_signed_v<T>) {
            type_ = Type::Integer;
            u_.i = v;
        } else {
            type_ = Type::Unsigned;
            u_.u = v;
        }
    }
    template <class E>
    requires std::is_enum_v<E> Json(E v)
    noexcept : Json(static_cast<std::underlying_type_t<E>>(v)) {}
    template <class T>
    requires std::is_floating_point_v<T> Json(T v)
    noexcept : type_(Type::Float) { u_.d = static_cast<double>(v); }
    Json(const char* s) : type_(Type::String) { new (&u_.s) std::string(s); }
    Json(std::string_view s) : type_(Type::String) { new (&u_.s) std::string(s); }
    Json(const std::string& s) : type_(Type::String) { new (&u_.s) std::string(s); }
    Json(std::string&& s) noexcept : type_(Type::String) { new (&u_.s) std::string(std::move(s)); }
    // A list of [key, value] pairs with string keys is an object, any other list an array.
    Json(std::initializer_list<Json> list);
    template <class T>
    Json(const std::vector<T>& v) : Json(Array(v.begin(), v.end())) {}
    template <class T>
    Json(const std::set<T>& v) : Json(Array(v.begin(), v.end())) {}
    Json(Array a) noexcept : type_(Type::Array) { new (&u_.a) Array(std::move(a)); }
    Json(const Json& o);
    Json(Json&& o) noexcept;
    Json& operator=(const Json& o);
    Json& operator=(Json&& o) noexcept;
    ~Json() { Destroy(); }

    static Json object();
    static Json array();
    // From a list of [key, value] pairs / of elements, even when the list alone would read as the other kind.
    static Json object(std::initializer_list<Json> pairs);
    static Json array(std::initializer_list<Json> elements);
    // A discarded value on any error (empty text is one), with the place in `error`.
    static Json parse(std::string_view text, JsonParseError* error = nullptr);
    // The familiar call shape: no callback, never throws.
    static Json parse(std::string_view text, std::nullptr_t, bool /*allowExceptions*/) { return parse(text); }

    Type type() const { return type_; }
    const char* type_name() const;
    bool is_null() const { return type_ == Type::Null; }
    bool is_boolean() const { return type_ == Type::Boolean; }
    bool is_number() const {
        return type_ == Type::Integer || type_ == Type::Unsigned || type_ == Type::Float;
    }
    bool is_number_integer() const { return type_ == Type::Integer || type_ == Type::Unsigned; }
    bool is_number_unsigned() const { return type_ == Type::Unsigned; }
    bool is_number_float() const { return type_ == Type::Float; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }
    bool is_structured() const { return is_array() || is_object(); }
    bool is_primitive() const { return !is_structured() && !is_discarded(); }
    bool is_discarded() const { return type_ == Type::Discarded; }

    // Numbers convert between kinds (and from booleans) as a cast would; other kinds give T{}.
    template <class T>
    T get() const {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            return type_ == Type::Boolean ? u_.b : Number<int64_t>() != 0;
        } else if constexpr (std::is_arithmetic_v<U>) {
            return Number<U>();
        } else if constexpr (std::is_enum_v<U>) {
            return static_cast<U>(Number<std::underlying_type_t<U>>());
        } else if constexpr (std::is_same_v<U, std::string>) {
            return is_string() ? u_.s : std::string();
        } else if constexpr (std::is_same_v<U, Json>) {
            return *this;
        } else {
            U out{};
            if (is_array())
                for (const Json& e : u_.a) out.insert(out.end(), e.get<typename U::value_type>());
            return out;
        }
    }
    template <class T>
    void get_to(T& out) const {
        out = get<T>();
    }
    // The string itself; an empty one for other kinds.
    template <class T>
    requires std::is_same_v<T, const std::string&>
    const std::string& get_ref() const { return is_string() ? u_.s : EmptyString(); }

    // Arrays and objects count their elements; null is empty; any other value counts one.
    size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();

    // Objects. A non-const [] turns null into an object and adds the member if missing;
    // the const forms read null for a missing member or a non-object.
    Json& operator[](std::string_view key);
    const Json& operator[](std::string_view key) const;
    Json& operator[](const char* key) { return (*this)[std::string_view(key)]; }
    const Json& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    Json& operator[](const std::string& key) { return (*this)[std::string_view(key)]; }
    const Json& operator[](const std::string& key) const { return (*this)[std::string_view(key)]; }
    const Json& at(std::string_view key) const { return (*this)[key]; }
    bool contains(std::string_view key) const { return Find(key) != nullptr; }
    size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
    size_t erase(std::string_view key);
    // The member's value when it is there and of T's kind, else the default.
    template <class T>
    T value(std::string_view key, const T& fallback) const {
        const Json* v = Find(key);
        return v && v->Holds<T>() ? v->get<T>() : fallback;
    }
    std::string value(std::string_view key, const char* fallback) const {
        return value(key, std::string(fallback));
    }
    // Copies every member of `other` into this object, replacing members of the same name.
    void update(const Json& other);
    // The members in order, each with .key() and .value() (and bindable as [key, value]).
    Object& items();
    const Object& items() const;

    // Arrays. A non-const [] turns null into an array and grows it with nulls.
    Json& operator[](size_t i);
    const Json& operator[](size_t i) const;
    Json& operator[](int i) { return (*this)[static_cast<size_t>(i)]; }
    const Json& operator[](int i) const { return (*this)[static_cast<size_t>(i)]; }
    const Json& at(size_t i) const { return (*this)[i]; }
    void push_back(Json v);
    void erase(size_t index);
    template <class... A>
    Json& emplace_back(A&&... a) {
        push_back(Json(std::forward<A>(a)...));
        return u_.a.back();
    }
    const Json& front() const { return (*this)[size_t{0}]; }
    const Json& back() const;

    // Iterates an array's elements or an object's values; nothing for other kinds.
    template <bool Const>
    class Iter {
    public:
        using Value = std::conditional_t<Const, const Json, Json>;
        using Member = std::conditional_t<Const, const JsonMember, JsonMember>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;
        Iter() = default;
        Iter(Value* e, Member* m) : e_(e), m_(m) {}
        Value& operator*() const;
        Value* operator->() const { return &**this; }
        Value& value() const { return **this; }
        const std::string& key() const;
        Iter& operator++() {
            if (e_)
                ++e_;
            else
                ++m_;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter& o) const { return e_ == o.e_ && m_ == o.m_; }

    private:
        Value* e_ = nullptr;
        Member* m_ = nullptr;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;

    // Compact with indent < 0, else one member or element per line. Numbers print as
    // the shortest text that reads back the same; NaN and infinities print as null;
    // bytes that are not UTF-8 print as U+FFFD.
    std::string dump(int indent = -1) const;
    void DumpTo(std::string& out, int indent = -1) const;

    friend bool operator==(const Json& a, const Json& b);

private:
    template <class T>
    T Number() const {
        switch (type_) {
            case Type::Integer:
                return static_cast<T>(u_.i);
            case Type::Unsigned:
                return static_cast<T>(u_.u);
            case Type::Float:
                return static_cast<T>(u_.d);
            case Type::Boolean:
                return static_cast<T>(u_.b);
            default:
                return T{};
        }
    }
    template <class T>
    bool Holds() const {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>)
            return is_boolean();
        else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>)
            return is_number();
        else if constexpr (std::is_same_v<U, std::string>)
            return is_string();
        else if constexpr (std::is_same_v<U, Json>)
            return true;
        else
            return is_array();
    }
    const Json* Find(std::string_view key) const;
    void Destroy() noexcept;
    void Dump(std::string& out, int indent, int depth) const;
    static const std::string& EmptyString();
    friend class JsonParser;

    union U {
        U() {}
        ~U() {}
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        std::string s;
        Array a;
        Object o;
    } u_;
    Type type_;
};

struct JsonMember {
    std::string first;
    Json second;
    const std::string& key() const { return first; }
    Json& value() { return second; }
    const Json& value() const { return second; }
};

template <bool C>
typename Json::Iter<C>::Value& Json::Iter<C>::operator*() const {
    return e_ ? *e_ : m_->second;
}
template <bool C>
const std::string& Json::Iter<C>::key() const {
    return m_ ? m_->first : EmptyString();
}

// The shortest decimal text that reads back as `v`, as dump writes it ("0.1",
// "1e+16", "-0.0"); at most 24 characters at out. Returns the end. Finite v only.
char* FormatJsonDouble(double v, char* out);
// The length (1 to 4) of the well-formed UTF-8 sequence at s[i] (no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when there is none, with
// `broken` (when given) the offset from i of the byte that broke it.
size_t Utf8SequenceAt(std::string_view s, size_t i, size_t* broken = nullptr);

// Reads a JSON number's text (already checked against the grammar) as the
// nearest double, ties to even.
double ParseJsonDouble(std::string_view text);

}  // namespace sw
