// The JSON value, its parser and its writer.
#include "engine/io/json.h"

#include <charconv>
#include <cstring>
#include <new>

#include "engine/io/json_depth.h"

namespace sw {

// Holds a JSON value as a tagged union, reads it from text and writes it back. type_ says which
// member of u_ is alive, so strings, arrays and objects are built in place and ended through
// Destroy before the tag changes. Reads of a missing key or wrong kind give a shared null, while
// writes turn the value into the container they need. JsonParser descends recursively and fills
// the tree in place; Dump walks it the same way. Both check text with Utf8SequenceAt, but the
// parser refuses malformed bytes where the writer replaces them.
std::string JsonParseError::ToString() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
           std::to_string(byte) + "): " + message;
}

const std::string& Json::EmptyString() {
    // Allocated once and never freed, so the reference stays good even while other statics are
    // being destroyed at exit.
    static const std::string* empty = new std::string;
    return *empty;
}

namespace {
const Json& NullJson() {
    // The one null that failed const lookups return; never freed, for the same reason as the empty
    // string.
    static const Json* null = new Json;
    return *null;
}
}  // namespace

Json::Json(std::initializer_list<Json> list) {
    // Guesses the kind: if every element is a two-element array led by a string, the list is an
    // object. {{"a",1},{"b",2}} becomes an object, {1,2} an array, and an empty list an object.
    bool pairs = true;
    for (const Json& e : list)
        if (!e.is_array() || e.u_.a.size() != 2 || !e.u_.a[0].is_string()) {
            pairs = false;
            break;
        }
    if (pairs) {
        type_ = Type::Object;
        new (&u_.o) Object();
        // Going through operator[] means a repeated key keeps its first place and takes the last
        // value.
        for (const Json& e : list) (*this)[e.u_.a[0].u_.s] = e.u_.a[1];
    } else {
        type_ = Type::Array;
        new (&u_.a) Array(list);
    }
}

Json::Json(const Json& o) : type_(o.type_) {
    switch (type_) {
        case Type::String:
            new (&u_.s) std::string(o.u_.s);
            break;
        case Type::Array:
            new (&u_.a) Array(o.u_.a);
            break;
        case Type::Object:
            new (&u_.o) Object(o.u_.o);
            break;
        default:
            // Numbers and booleans have nothing to construct, so the union's first eight bytes are
            // copied whichever of them is alive.
            std::memcpy(static_cast<void*>(&u_), &o.u_, sizeof(uint64_t));
            break;
    }
}

Json::Json(Json&& o) noexcept : type_(o.type_) {
    switch (type_) {
        case Type::String:
            new (&u_.s) std::string(std::move(o.u_.s));
            break;
        case Type::Array:
            new (&u_.a) Array(std::move(o.u_.a));
            break;
        case Type::Object:
            new (&u_.o) Object(std::move(o.u_.o));
            break;
        default:
            std::memcpy(static_cast<void*>(&u_), &o.u_, sizeof(uint64_t));
            break;
    }
    // A moved-from string or container is still a live object and needs its destructor; the source
    // then ends as a plain null.
    o.Destroy();
    o.type_ = Type::Null;
}

Json& Json::operator=(const Json& o) {
    if (this != &o) {
        Json copy(o);  // o may live inside this value
        *this = std::move(copy);
    }
    return *this;
}

Json& Json::operator=(Json&& o) noexcept {
    if (this != &o) {
        Json taken(std::move(o));  // o may live inside this value
        Destroy();
        // Destroy has ended the old value, so a new one is constructed in the same storage. The
        // move constructor is noexcept, so nothing can interrupt between the two.
        new (this) Json(std::move(taken));
    }
    return *this;
}

// Ends the live union member, if it has a destructor, and leaves null behind, so a second call
// does nothing.
void Json::Destroy() noexcept {
    switch (type_) {
        case Type::String:
            u_.s.~basic_string();
            break;
        case Type::Array:
            u_.a.~Array();
            break;
        case Type::Object:
            u_.o.~Object();
            break;
        default:
            break;
    }
    type_ = Type::Null;
}

Json Json::object() {
    Json j;
    j.type_ = Type::Object;
    new (&j.u_.o) Object();
    return j;
}

Json Json::array() {
    return Json(Array());
}

Json Json::object(std::initializer_list<Json> pairs) {
    Json j = object();
    // Elements that are not string-led pairs are skipped here, whereas the list constructor would
    // make the whole list an array.
    for (const Json& e : pairs)
        if (e.is_array() && e.u_.a.size() == 2 && e.u_.a[0].is_string()) j[e.u_.a[0].u_.s] = e.u_.a[1];
    return j;
}

Json Json::array(std::initializer_list<Json> elements) {
    return Json(Array(elements));
}

const char* Json::type_name() const {
    switch (type_) {
        case Type::Null:
            return "null";
        case Type::Boolean:
            return "boolean";
        case Type::String:
            return "string";
        case Type::Array:
            return "array";
        case Type::Object:
            return "object";
        case Type::Discarded:
            return "discarded";
        // Integer, Unsigned and Float share one name, as JSON itself has a single number type.
        default:
            return "number";
    }
}

size_t Json::size() const {
    switch (type_) {
        case Type::Null:
        case Type::Discarded:
            return 0;
        case Type::Array:
            return u_.a.size();
        case Type::Object:
            return u_.o.size();
        // A scalar counts as one element, and so does a string whatever its length: the size of ""
        // is 1.
        default:
            return 1;
    }
}

// Empties the value but keeps its type: a number becomes 0, an object {}. Null and discarded
// values stay as they are.
void Json::clear() {
    switch (type_) {
        case Type::Boolean:
            u_.b = false;
            break;
        case Type::Integer:
            u_.i = 0;
            break;
        case Type::Unsigned:
            u_.u = 0;
            break;
        case Type::Float:
            u_.d = 0;
            break;
        case Type::String:
            u_.s.clear();
            break;
        case Type::Array:
            u_.a.clear();
            break;
        case Type::Object:
            u_.o.clear();
            break;
        default:
            break;
    }
}

// Scans members in stored order and returns null both for an absent key and for a value that is
// not an object. The pointer refers into the member storage, so adding or erasing members may
// invalidate it.
const Json* Json::Find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const JsonMember& m : u_.o)
        if (m.first == key) return &m.second;
    return nullptr;
}

Json& Json::operator[](std::string_view key) {
    if (is_null()) *this = object();
    if (!is_object()) *this = object();  // as an assignment would: the old value is replaced
    if (const Json* v = Find(key)) return const_cast<Json&>(*v);
    // Appending may move the members, so references taken earlier into this object must not be
    // used afterwards.
    u_.o.push_back(JsonMember{std::string(key), Json()});
    return u_.o.back().second;
}

// Never inserts, unlike the mutable overload. A missing key gives the shared null, which can be
// indexed again, so a chain of lookups needs no checks between its steps.
const Json& Json::operator[](std::string_view key) const {
    const Json* v = Find(key);
    return v ? *v : NullJson();
}

size_t Json::erase(std::string_view key) {
    if (!is_object()) return 0;
    for (auto it = u_.o.begin(); it != u_.o.end(); ++it)
        if (it->first == key) {
            // The remaining members keep their order, which dump and operator== both depend on.
            u_.o.erase(it);
            return 1;
        }
    return 0;
}

void Json::update(const Json& other) {
    if (!other.is_object()) return;
    // A shallow merge: {"a":{"x":1}} updated with {"a":{"y":2}} ends as {"a":{"y":2}}. Existing
    // keys keep their place and new ones go to the end.
    for (const JsonMember& m : other.u_.o) (*this)[m.first] = m.second;
}

Json::Object& Json::items() {
    if (is_object()) return u_.o;
        // Per thread: the analytics worker reads records while the game does. The web has one thread.
#ifdef __EMSCRIPTEN__
    static Object none;
#else
    thread_local Object none;
#endif
    none.clear();
    return none;
}

const Json::Object& Json::items() const {
    static const Object* none = new Object;
    return is_object() ? u_.o : *none;
}

Json& Json::operator[](size_t i) {
    if (!is_array()) *this = array();
    // Writing past the end fills the gap with nulls: index 3 on a one-element array makes four
    // elements.
    if (i >= u_.a.size()) u_.a.resize(i + 1);
    return u_.a[i];
}

const Json& Json::operator[](size_t i) const {
    return is_array() && i < u_.a.size() ? u_.a[i] : NullJson();
}

void Json::erase(size_t index) {
    // An index out of range, or a value that is not an array, is silently ignored.
    if (is_array() && index < u_.a.size()) u_.a.erase(u_.a.begin() + static_cast<std::ptrdiff_t>(index));
}

// The value is taken by copy or move before the array changes, so an element of this same array
// can be pushed even if the storage then moves.
void Json::push_back(Json v) {
    if (!is_array()) *this = array();
    u_.a.push_back(std::move(v));
}

const Json& Json::back() const {
    return is_array() && !u_.a.empty() ? u_.a.back() : NullJson();
}

Json::iterator Json::begin() {
    // An iterator carries two pointers, one for array elements and one for object members, with
    // the unused one null. Other types get the default iterator from both begin and end.
    if (is_array()) return {u_.a.data(), nullptr};
    if (is_object()) return {nullptr, u_.o.data()};
    return {};
}
Json::iterator Json::end() {
    if (is_array()) return {u_.a.data() + u_.a.size(), nullptr};
    if (is_object()) return {nullptr, u_.o.data() + u_.o.size()};
    return {};
}
Json::const_iterator Json::begin() const {
    if (is_array()) return {u_.a.data(), nullptr};
    if (is_object()) return {nullptr, u_.o.data()};
    return {};
}
Json::const_iterator Json::end() const {
    if (is_array()) return {u_.a.data() + u_.a.size(), nullptr};
    if (is_object()) return {nullptr, u_.o.data() + u_.o.size()};
    return {};
}

Json::iterator Json::find(std::string_view key) {
    // Every miss returns this value's own end(), whatever its type, so callers can compare with
    // end() without asking the type first.
    if (!is_object()) return end();
    for (JsonMember& m : u_.o)
        if (m.first == key) return {nullptr, &m};
    return end();
}
Json::const_iterator Json::find(std::string_view key) const {
    if (!is_object()) return end();
    for (const JsonMember& m : u_.o)
        if (m.first == key) return {nullptr, &m};
    return end();
}

bool operator==(const Json& a, const Json& b) {
    using T = Json::Type;
    // Numbers compare by value across the three storage types, so 1 parsed as an integer equals
    // 1.0.
    if (a.is_number() && b.is_number()) {
        if (a.type_ == b.type_) {
            if (a.type_ == T::Integer) return a.u_.i == b.u_.i;
            if (a.type_ == T::Unsigned) return a.u_.u == b.u_.u;
            return a.u_.d == b.u_.d;
        }
        // With a float on either side both become doubles, so integers beyond 2^53 are rounded
        // before the comparison.
        if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
        // One signed, one unsigned.
        const int64_t i = a.type_ == T::Integer ? a.u_.i : b.u_.i;
        const uint64_t u = a.type_ == T::Unsigned ? a.u_.u : b.u_.u;
        // The sign is tested first because casting -1 to unsigned would make it equal to
        // 18446744073709551615.
        return i >= 0 && static_cast<uint64_t>(i) == u;
    }
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case T::Null:
            return true;
        case T::Boolean:
            return a.u_.b == b.u_.b;
        case T::String:
            return a.u_.s == b.u_.s;
        case T::Array:
            return a.u_.a == b.u_.a;
        case T::Object: {
            if (a.u_.o.size() != b.u_.o.size()) return false;
            // Members are compared position by position, so {"a":1,"b":2} and {"b":2,"a":1} are
            // not equal.
            for (size_t i = 0; i < a.u_.o.size(); ++i)
                if (a.u_.o[i].first != b.u_.o[i].first || !(a.u_.o[i].second == b.u_.o[i].second))
                    return false;
            return true;
        }
        default:
            return false;  // discarded values equal nothing
    }
}

// Returns the length of the well-formed UTF-8 sequence starting at i, or 0 with `broken` set to
// how many of its bytes were good before the bad one. The index must lie inside the string, since
// the first byte is read unchecked.
size_t Utf8SequenceAt(std::string_view s, size_t i, size_t* broken) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned c = p[i];
    if (c < 0x80) return 1;
    size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    // C0 and C1 are left out because they could only begin an overlong form of an ASCII character.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // After E0 a lower second byte would be overlong; after ED a higher one would encode a
        // surrogate, U+D800 to U+DFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        // After F0 a lower second byte would be overlong; after F4 a higher one would pass
        // U+10FFFF, the last code point.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        if (broken) *broken = 0;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        // A byte past the end reads as 0, which no range accepts, so a cut-off sequence fails
        // there. E2 82 at the end of the text gives broken = 2.
        const unsigned b = i + k < s.size() ? p[i + k] : 0;
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) {
            if (broken) *broken = k;
            return 0;
        }
    }
    return len;
}

// ---- Writing ----

namespace {

void Escape(std::string& out, const std::string& s) {
    static const char* kHex = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 15];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // Copied when well formed; otherwise its valid start becomes one U+FFFD and
        // the byte that broke it is read again.
        size_t broken = 0;
        if (const size_t len = Utf8SequenceAt(s, i, &broken)) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // For E2 82 41, broken is 2: one replacement character is written and 41 is read next
            // as 'A'. A bad lead byte gives 0, and stepping by 1 keeps the loop moving.
            i += broken ? broken : 1;
        }
    }
    out += '"';
}

// An indent of 0 gives line breaks with no leading spaces. Callers must not pass a negative one,
// which the cast would turn into a huge count.
void Newline(std::string& out, int indent, int depth) {
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

}  // namespace

void Json::Dump(std::string& out, int indent, int depth) const {
    char buf[32];
    switch (type_) {
        case Type::Null:
        case Type::Discarded:
            out += "null";
            return;
        case Type::Boolean:
            out += u_.b ? "true" : "false";
            return;
        case Type::Integer:
            // The longest 64-bit integer takes 20 characters, so the buffer suffices. to_chars
            // adds no terminator, hence the end pointer it returns.
            out.append(buf, std::to_chars(buf, buf + sizeof buf, u_.i).ptr);
            return;
        case Type::Unsigned:
            out.append(buf, std::to_chars(buf, buf + sizeof buf, u_.u).ptr);
            return;
        case Type::Float:
            // A finite number minus itself is 0; for NaN and the infinities the result is NaN,
            // which differs from 0. JSON has no spelling for them.
            if (u_.d - u_.d != 0)  // NaN or infinite
                out += "null";
            else
                out.append(buf, FormatJsonDouble(u_.d, buf));
            return;
        case Type::String:
            Escape(out, u_.s);
            return;
        case Type::Array:
            if (u_.a.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (size_t i = 0; i < u_.a.size(); ++i) {
                if (i) out += ',';
                // A negative indent means compact output. With indent 2, [1,2] puts each element
                // on its own line after two spaces, and the closing bracket goes back to this
                // value's own depth.
                if (indent >= 0) Newline(out, indent, depth + 1);
                u_.a[i].Dump(out, indent, depth + 1);
            }
            if (indent >= 0) Newline(out, indent, depth);
            out += ']';
            return;
        case Type::Object:
            if (u_.o.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            for (size_t i = 0; i < u_.o.size(); ++i) {
                if (i) out += ',';
                if (indent >= 0) Newline(out, indent, depth + 1);
                Escape(out, u_.o[i].first);
                out += indent >= 0 ? ": " : ":";
                u_.o[i].second.Dump(out, indent, depth + 1);
            }
            if (indent >= 0) Newline(out, indent, depth);
            out += '}';
            return;
    }
}

void Json::DumpTo(std::string& out, int indent) const {
    // Appends to `out` without clearing it, so the caller can put text in front.
    Dump(out, indent, 0);
}

std::string Json::dump(int indent) const {
    std::string out;
    Dump(out, indent, 0);
    return out;
}

// ---- Reading ----

class JsonParser {
public:
    explicit JsonParser(std::string_view text)
        : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

    bool Document(Json& out) {
        // Skips a UTF-8 byte order mark. Error positions still count it, since they are measured
        // from begin_.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (!Value(out, 0)) return false;
        SkipSpace();
        // Only one value is allowed: for "1 2" the parser stops at the 2 and reports byte 3.
        if (p_ != end_) return Fail("unexpected text after the value");
        return true;
    }

    // Works out line and column only once parsing has failed, by rescanning from the start, so
    // normal parsing tracks no lines. All positions start at 1 and columns count bytes, so a
    // two-byte character advances the column by 2.
    void Error(JsonParseError& e) const {
        const char* at = failAt_ ? failAt_ : p_;
        e.byte = static_cast<size_t>(at - begin_) + 1;
        e.line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < at; ++c)
            if (*c == '\n') {
                ++e.line;
                lineStart = c + 1;
            }
        e.column = static_cast<size_t>(at - lineStart) + 1;
        e.message = message_;
    }

private:
    // Returns false so that callers can record and leave in one statement. Only the pointer to the
    // message is kept, so it must outlive the parser, as string literals do.
    bool Fail(const char* message, const char* at = nullptr) {
        message_ = message;
        failAt_ = at ? at : p_;
        return false;
    }

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool Literal(const char* word, size_t n) {
        // The length is checked first so that memcmp never reads past the end.
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) {
            // Points at the first byte that differs.
            while (p_ != end_ && *word && *p_ == *word) ++p_, ++word;
            return Fail("invalid literal");
        }
        p_ += n;
        return true;
    }

    // Parses one value straight into `out`. `depth` is the number of containers around it, so
    // scalars add nothing to it. After a failure `out` may be half filled, and parse drops the
    // whole tree.
    bool Value(Json& out, size_t depth) {
        SkipSpace();
        if (p_ == end_) return Fail("unexpected end of input; expected a value");
        switch (*p_) {
            case '{':
                return ObjectValue(out, depth + 1);
            case '[':
                return ArrayValue(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            case 't':
                // Set before the word is checked, which does no harm: a mismatch fails the whole
                // parse.
                out = true;
                return Literal("true", 4);
            case 'f':
                out = false;
                return Literal("false", 5);
            case 'n':
                out = nullptr;
                return Literal("null", 4);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return Number(out);
                return Fail("unexpected character; expected a value");
        }
    }

    bool TooDeep(size_t depth) {
        static_assert(kMaxJsonNesting == 512, "the message below names the limit");
        // Fail returns false, so its negation makes this true exactly when the limit is passed,
        // with the message recorded. Level 512 is accepted and 513 refused, which bounds the
        // recursion.
        return depth > kMaxJsonNesting && !Fail("arrays and objects nested deeper than 512 levels");
    }

    bool ArrayValue(Json& out, size_t depth) {
        if (TooDeep(depth)) return false;
        ++p_;
        out = Json::array();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is added as null and parsed in place, sparing a move. The reference
            // holds because this array grows again only after Value returns.
            out.u_.a.emplace_back();
            if (!Value(out.u_.a.back(), depth)) return false;
            SkipSpace();
            if (p_ == end_) return Fail("unexpected end of input; expected ',' or ']'");
            if (*p_ == ',') {
                ++p_;
                // The loop now demands another value, so the trailing comma in [1,] fails at the
                // bracket.
                continue;
            }
            if (*p_ != ']') return Fail("unexpected character; expected ',' or ']'");
            ++p_;
            return true;
        }
    }

    bool ObjectValue(Json& out, size_t depth) {
        if (TooDeep(depth)) return false;
        ++p_;
        out = Json::object();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            SkipSpace();
            if (p_ == end_) return Fail("unexpected end of input; expected a member name");
            if (*p_ != '"') return Fail("unexpected character; expected a member name");
            // String appends, so the key must be emptied; reusing one string across members also
            // keeps its capacity.
            key.clear();
            if (!String(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return Fail("expected ':' after the member name");
            ++p_;
            // A repeated name keeps its first place and takes the last value.
            Json* slot = const_cast<Json*>(out.Find(key));
            if (!slot) {
                out.u_.o.push_back(JsonMember{key, Json()});
                slot = &out.u_.o.back().second;
            }
            // The slot pointer stays valid here because parsing the member's value touches nothing
            // else in this object.
            if (!Value(*slot, depth)) return false;
            SkipSpace();
            if (p_ == end_) return Fail("unexpected end of input; expected ',' or '}'");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return Fail("unexpected character; expected ',' or '}'");
            ++p_;
            return true;
        }
    }

    static int Hex(char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    }

    bool Hex4(unsigned& out) {
        out = 0;
        for (int k = 0; k < 4; ++k) {
            // The end of the text counts as a bad digit, so a cut-off escape gets the same
            // message.
            const int h = p_ != end_ ? Hex(*p_) : -1;
            if (h < 0) return Fail("\\u must be followed by four hex digits");
            out = out * 16 + static_cast<unsigned>(h);
            ++p_;
        }
        return true;
    }

    // Encodes one code point in the shortest form. U+00E9 takes the two-byte branch: C0 | 3 and 80
    // | 29 (hex) give C3 A9.
    static void AppendUtf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects p_ on the opening quote, appends the decoded text to `s` and leaves p_ after the
    // closing quote.
    bool String(std::string& s) {
        ++p_;  // the opening quote
        for (;;) {
            // Plain runs are copied at once.
            const char* run = p_;
            // The run also stops at bytes from 0x80 up, because those must first pass the UTF-8
            // check below.
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80 && *p_ != '"' && *p_ != '\\')
                ++p_;
            s.append(run, p_);
            if (p_ == end_) return Fail("unexpected end of input inside a string");
            const unsigned c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return Fail("control character in a string (write it escaped)");
            if (c == '\\') {
                if (++p_ == end_) return Fail("unexpected end of input inside a string");
                // p_ moves past the escape letter at once, which is why the invalid case points
                // back at p_ - 1.
                const char e = *p_++;
                switch (e) {
                    case '"':
                        s += '"';
                        break;
                    case '\\':
                        s += '\\';
                        break;
                    case '/':
                        s += '/';
                        break;
                    case 'b':
                        s += '\b';
                        break;
                    case 'f':
                        s += '\f';
                        break;
                    case 'n':
                        s += '\n';
                        break;
                    case 'r':
                        s += '\r';
                        break;
                    case 't':
                        s += '\t';
                        break;
                    case 'u': {
                        unsigned cp;
                        if (!Hex4(cp)) return false;
                        // A low half may only follow a high one. Letting a lone surrogate through
                        // would make AppendUtf8 produce bytes that Utf8SequenceAt rejects.
                        if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate in \\u escape");
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            unsigned lo;
                            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                                return Fail("high surrogate without its low half");
                            p_ += 2;
                            if (!Hex4(lo)) return false;
                            if (lo < 0xDC00 || lo > 0xDFFF)
                                return Fail("high surrogate without its low half");
                            // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) +
                            // 0x200 = 0x1F600.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        }
                        AppendUtf8(s, cp);
                        break;
                    }
                    default:
                        return Fail("invalid escape in a string", p_ - 1);
                }
                continue;
            }
            size_t broken = 0;
            const size_t len =
                Utf8SequenceAt(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0, &broken);
            // The error points at the byte that broke the sequence, not at its first byte.
            if (!len) return Fail("invalid UTF-8 in a string", p_ + broken);
            s.append(p_, len);
            p_ += len;
        }
    }

    static bool Digit(const char* p, const char* end) { return p != end && *p >= '0' && *p <= '9'; }

    // Checks the JSON grammar by hand before converting, since JSON is stricter than the usual
    // number readers: "01", "1." and "+1" are all refused.
    bool Number(Json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (!Digit(p_, end_)) return Fail("a number needs a digit here");
        if (*p_ == '0') {
            ++p_;
            if (Digit(p_, end_)) return Fail("a number must not start with 0");
        } else {
            while (Digit(p_, end_)) ++p_;
        }
        // Decided by spelling, not value: 1000 is an integer, while 1e3 and 1000.0 are read as
        // doubles.
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (!Digit(p_, end_)) return Fail("a fraction needs a digit after '.'");
            while (Digit(p_, end_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!Digit(p_, end_)) return Fail("an exponent needs a digit");
            while (Digit(p_, end_)) ++p_;
        }
        if (integer) {
            // Integers too large for 64 bits read as doubles.
            if (negative) {
                int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                // Fails when the number is out of range and falls through to the double below.
                // -9223372036854775808 is the lowest that still fits.
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = v;
                    return true;
                }
            } else {
                // Numbers without a minus sign are read as unsigned, which reaches
                // 18446744073709551615; one more than that becomes a double.
                uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = v;
                    return true;
                }
            }
        }
        out = ParseJsonDouble(std::string_view(start, static_cast<size_t>(p_ - start)));
        return true;
    }

    // The parser points into the caller's text and copies none of it up front, so that text must
    // outlive the parser.
    const char* p_;
    const char* begin_;
    const char* end_;
    const char* failAt_ = nullptr;
    const char* message_ = "";
};

Json Json::parse(std::string_view text, JsonParseError* error) {
    Json out;
    JsonParser parser(text);
    if (!parser.Document(out)) {
        if (error) parser.Error(*error);
        Json discarded;
        // A failed parse returns a discarded value rather than null, so bad text can be told from
        // the valid text "null". `error` is written only on failure and may be null.
        discarded.type_ = Type::Discarded;
        return discarded;
    }
    return out;
}

}  // namespace sw
