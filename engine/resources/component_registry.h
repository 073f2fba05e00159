// The component registry: type name -> factory, authored fields and bindable
// methods. Templates and scenes create components through it, and copies of
// live objects clone every registered field through it.
//
//   ComponentRegistry::Register<SquareAdd>()
//       .Field("stack", &SquareAdd::stack)
//       .Field("cubes", &SquareAdd::cubes);
//   ComponentRegistry::Register<GameManager>().Method("MoveUp", &GameManager::MoveUp);
//
// The game's own types register from constant tables (ComponentOf below),
// which cost a few bytes of data per field instead of a call.
//
// Registration is explicit (the game calls its own register function at
// start-up): static libraries drop objects that only self-register.
//
// A field's kind follows its member type: int (and enums), float, bool,
// std::string, Vec2, Vec3, Color, Handle<GameObject>, Handle<C> for a
// component type C (authored as the path of the object carrying C),
// std::shared_ptr<A> for an asset type A (authored as the asset path),
// MethodBinding, and std::vector of any of these.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/io/json.h"

namespace sw {

class Asset;

// A call of a registered method on a component, authored as
// {"target": "GameManager", "method": "MoveUp"}.
struct MethodBinding {
    Handle<Component> target;
    std::string method;
    bool IsSet() const { return static_cast<bool>(target) && !method.empty(); }
    // Calls the method; does nothing when unset or when the target has been destroyed.
    void Invoke() const;
};

// Originals -> copies (objects and components) while a live hierarchy is copied.
using CloneMap = std::unordered_map<const Object*, Object*>;

// What a field reader may ask of the loader building the object. Errors are
// reported with the loader's current file, object path and field.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Records an error for the current field; always returns false.
    virtual bool Fail(const std::string& message) = 0;
    // Resolves an object path once every object of the template or scene exists.
    // apply receives the object (never null: an unresolved path is an error by itself).
    virtual void DeferReference(const std::string& path, Callback<bool(GameObject*)> apply) = 0;
    virtual std::shared_ptr<Asset> LoadAsset(const std::string& path, const char* typeKey) = 0;
    // Field-name suffixes for list elements ("cubes" -> "cubes[2]").
    virtual void PushField(const std::string& suffix) = 0;
    virtual void PopField() = 0;
};

template <class T>
constexpr const char* RegisteredTypeName() {
    if constexpr (requires { T::kTypeName; })
        return T::kTypeName;
    else
        return "component of the field's type";
}

// Where a field lives, found again when its references resolve: the owner is
// stable, and a list element is found through its list by index (the list may
// have been read again meanwhile). Plain data, so no reader makes a callable
// type of its own.
class FieldSlot {
public:
    using Step = void* (*)(void* at, size_t arg);
    FieldSlot() = default;
    explicit FieldSlot(void* field) : root_(field) {}
    // What `step(this slot's target, arg)` finds; null once any step finds nothing.
    FieldSlot Then(Step step, size_t arg) const;
    void* Get() const {
        void* p = root_;
        for (int i = 0; i < depth_ && p; ++i) p = steps_[i].step(p, steps_[i].arg);
        return p;
    }

private:
    static constexpr int kMaxSteps = 4;  // a list of records holding a list holds the deepest today
    void* root_ = nullptr;
    struct {
        Step step;
        size_t arg;
    } steps_[kMaxSteps] = {};
    int depth_ = 0;
};

// How a member type is read from JSON and copied. The slot finds the member
// again at reference-resolution time. The generic readers below keep their
// work in functions shared by every member type, so each type adds little.
template <class T, class = void>
struct FieldCodec;

bool ReadInt(const Json& j, int& dst, FieldContext& ctx);
bool ReadEnumValue(const Json& j, int64_t& dst, FieldContext& ctx);
bool ReadFloats(const Json& j, float* out, size_t n, FieldContext& ctx, const char* expected);
bool ReadColor(const Json& j, Color& out, FieldContext& ctx);

#define SW_SCALAR_CODEC(Type, test, expected)                                             \
    template <>                                                                           \
    struct FieldCodec<Type> {                                                             \
        static bool Read(const Json& j, Type& dst, FieldContext& ctx, const FieldSlot&) { \
            if (!(test)) return ctx.Fail("expected " expected);                           \
            dst = j.get<Type>();                                                          \
            return true;                                                                  \
        }                                                                                 \
        static void Copy(const Type& src, Type& dst, const CloneMap&) { dst = src; }      \
    };
SW_SCALAR_CODEC(float, j.is_number(), "a number")
SW_SCALAR_CODEC(double, j.is_number(), "a number")
SW_SCALAR_CODEC(bool, j.is_boolean(), "true or false")
SW_SCALAR_CODEC(std::string, j.is_string(), "a string")
#undef SW_SCALAR_CODEC

template <>
struct FieldCodec<int> {
    static bool Read(const Json& j, int& dst, FieldContext& ctx, const FieldSlot&) {
        return ReadInt(j, dst, ctx);
    }
    static void Copy(const int& src, int& dst, const CloneMap&) { dst = src; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Json& j, E& dst, FieldContext& ctx, const FieldSlot&) {
        int64_t v;
        if (!ReadEnumValue(j, v, ctx)) return false;
        dst = static_cast<E>(v);
        return true;
    }
    static void Copy(const E& src, E& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<Vec2> {
    static bool Read(const Json& j, Vec2& dst, FieldContext& ctx, const FieldSlot&) {
        float v[2];
        if (!ReadFloats(j, v, 2, ctx, "[x, y]")) return false;
        dst = {v[0], v[1]};
        return true;
    }
    static void Copy(const Vec2& src, Vec2& dst, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Vec3> {
    static bool Read(const Json& j, Vec3& dst, FieldContext& ctx, const FieldSlot&) {
        float v[3];
        if (!ReadFloats(j, v, 3, ctx, "[x, y, z]")) return false;
        dst = {v[0], v[1], v[2]};
        return true;
    }
    static void Copy(const Vec3& src, Vec3& dst, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& dst, FieldContext& ctx, const FieldSlot&) {
        return ReadColor(j, dst, ctx);
    }
    static void Copy(const Color& src, Color& dst, const CloneMap&) { dst = src; }
};

template <class T>
T* Remap(T* original, const CloneMap& map) {
    if (!original) return nullptr;
    auto it = map.find(original);
    return it == map.end() ? original : static_cast<T*>(it->second);
}

// What an object or component reference field takes: the component's Kind
// (null for the object itself), its name for errors, and how the found object
// is stored into the slot's Handle.
struct ReferenceKind {
    const Kind* kind;
    const char* typeName;
    void (*assign)(void* slot, Object* found);
};
// Defers the reference's path; the field is assigned when the build resolves it.
bool ReadReference(const Json& j, FieldContext& ctx, const FieldSlot& slot, const ReferenceKind& ref);

// Object and component references: a path from the template (or scene) root.
template <class T>
struct FieldCodec<Handle<T>> {
    static bool Read(const Json& j, Handle<T>& dst, FieldContext& ctx, const FieldSlot& slot) {
        dst.Reset();
        static constexpr ReferenceKind kRef = {KindFor(), RegisteredTypeName<T>(), &Assign};
        return ReadReference(j, ctx, slot, kRef);
    }
    static constexpr const Kind* KindFor() {
        if constexpr (std::is_same_v<T, GameObject>)
            return nullptr;
        else
            return &detail::kKind<T>;
    }
    static void Assign(void* slot, Object* found) { *static_cast<Handle<T>*>(slot) = static_cast<T*>(found); }
    static void Copy(const Handle<T>& src, Handle<T>& dst, const CloneMap& map) {
        dst = Remap(src.Get(), map);
    }
};

// Assets by path, loaded (and shared) through Resources under `typeKey`; null
// in dst for an empty path. False (with the error recorded) on bad input.
bool ReadAsset(const Json& j, std::shared_ptr<Asset>& dst, FieldContext& ctx, const char* typeKey);

template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static bool Read(const Json& j, std::shared_ptr<A>& dst, FieldContext& ctx, const FieldSlot&) {
        std::shared_ptr<Asset> asset;
        const bool ok = ReadAsset(j, asset, ctx, KindKey<A>());
        // Loaded by A's own key, so the asset is an A.
        dst = std::static_pointer_cast<A>(std::move(asset));
        return ok;
    }
    static void Copy(const std::shared_ptr<A>& src, std::shared_ptr<A>& dst, const CloneMap&) { dst = src; }
};

// A list's elements read in order, each under its "[i]" field suffix, through
// the element type's `read` and found again through `at`.
using ElementRead = bool (*)(const Json& j, void* element, FieldContext& ctx, const FieldSlot& slot);
bool ReadElements(const Json& j, void* list, FieldContext& ctx, const FieldSlot& slot, FieldSlot::Step at,
                  ElementRead read);

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& dst, FieldContext& ctx, const FieldSlot& slot) {
        if (!j.is_array()) return ctx.Fail("expected an array");
        dst.assign(j.size(), T{});
        return ReadElements(j, &dst, ctx, slot, &At, &ReadElement);
    }
    static void* At(void* list, size_t i) {
        auto* v = static_cast<std::vector<T>*>(list);
        return i < v->size() ? &(*v)[i] : nullptr;
    }
    static bool ReadElement(const Json& j, void* element, FieldContext& ctx, const FieldSlot& slot) {
        return FieldCodec<T>::Read(j, *static_cast<T*>(element), ctx, slot);
    }
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneMap& map) {
        dst.assign(src.size(), T{});
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(src[i], dst[i], map);
    }
};

template <>
struct FieldCodec<MethodBinding> {
    static bool Read(const Json& j, MethodBinding& dst, FieldContext& ctx, const FieldSlot& slot);
    static void Copy(const MethodBinding& src, MethodBinding& dst, const CloneMap& map) {
        dst.target = Remap(src.target.Get(), map);
        dst.method = src.method;
    }
};

// The objects a reference field holds (GameObject or Component, null for an
// empty slot), for tools and scripts that follow authored references.
template <class T>
struct FieldRefs {
    static constexpr bool kReference = false, kList = false;
};
template <class T>
struct FieldRefs<Handle<T>> {
    static constexpr bool kReference = true, kList = false;
    static void Get(const Handle<T>& h, std::vector<Object*>& out) { out.push_back(h.Get()); }
};
template <class T>
struct FieldRefs<std::vector<Handle<T>>> {
    static constexpr bool kReference = true, kList = true;
    static void Get(const std::vector<Handle<T>>& v, std::vector<Object*>& out) {
        for (const auto& h : v) out.push_back(h.Get());
    }
};

struct FieldInfo;

// What a field's member type does, one table per type: fields of one type
// share their reader, copier and reference getter, and only the member's
// offset is the field's own.
struct FieldKind {
    bool (*read)(const FieldInfo&, Component&, const Json&, FieldContext&);
    void (*copy)(const FieldInfo&, const Component& src, Component& dst, const CloneMap&);
    void (*refs)(const FieldInfo&, const Component&, std::vector<Object*>&);  // null: holds no references
    bool isList;
};

struct FieldInfo {
    std::string name;
    const FieldKind* kind = nullptr;
    std::ptrdiff_t member = 0;  // the bits of its M Component::* pointer

    bool read(Component& c, const Json& j, FieldContext& ctx) const { return kind->read(*this, c, j, ctx); }
    void copy(const Component& src, Component& dst, const CloneMap& map) const {
        kind->copy(*this, src, dst, map);
    }
    // Object and component references (and lists of them) list what they hold.
    bool HasRefs() const { return kind->refs != nullptr; }
    bool IsList() const { return kind->isList; }
    void Refs(const Component& c, std::vector<Object*>& out) const { kind->refs(*this, c, out); }
};

struct MethodInfo {
    std::string name;
    void (Component::*method)() = nullptr;

    void call(Component& c) const { (c.*method)(); }
};

// A field or method as constant data, for registering a type from a table.
struct FieldDecl {
    const char* name;
    const FieldKind* kind;
    std::ptrdiff_t member;  // as FieldInfo::member
};
struct MethodDecl {
    const char* name;
    void (Component::*method)();
};

// One component type as constant data: its factory and its tables.
struct ComponentDecl {
    const char* name;
    std::unique_ptr<Component> (*create)();
    std::span<const FieldDecl> fields;
    std::span<const MethodDecl> methods;
};

struct ComponentTypeInfo {
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    const FieldInfo* FindField(const std::string& n) const;
    const MethodInfo* FindMethod(const std::string& n) const;
};

namespace Detail {
// A member of C (possibly declared on a base B) as a pointer to a member of
// Component, which every registered component is: the readers then need only
// the member's type. Applied to a C, it is the same member.
template <class M>
using ComponentMember = M Component::*;

template <class M>
std::ptrdiff_t MemberBits(ComponentMember<M> member) {
    static_assert(sizeof member == sizeof(std::ptrdiff_t) &&
                  std::is_trivially_copyable_v<ComponentMember<M>>);
    std::ptrdiff_t bits;
    std::memcpy(&bits, &member, sizeof bits);
    return bits;
}
template <class M>
M& MemberOf(const FieldInfo& f, const Component& c) {
    ComponentMember<M> member;
    std::memcpy(&member, &f.member, sizeof member);
    return const_cast<Component&>(c).*member;
}

template <class M>
bool ReadField(const FieldInfo& f, Component& c, const Json& j, FieldContext& ctx) {
    M& field = MemberOf<M>(f, c);
    return FieldCodec<M>::Read(j, field, ctx, FieldSlot(&field));
}
template <class M>
void CopyField(const FieldInfo& f, const Component& src, Component& dst, const CloneMap& map) {
    FieldCodec<M>::Copy(MemberOf<M>(f, src), MemberOf<M>(f, dst), map);
}
template <class M>
void FieldReferences(const FieldInfo& f, const Component& c, std::vector<Object*>& out) {
    FieldRefs<M>::Get(MemberOf<M>(f, c), out);
}

template <class M>
constexpr auto RefsOf() {
    using Fn = void (*)(const FieldInfo&, const Component&, std::vector<Object*>&);
    if constexpr (FieldRefs<M>::kReference)
        return Fn{&FieldReferences<M>};
    else
        return Fn{nullptr};
}
template <class M>
constexpr FieldKind kFieldKind = {&ReadField<M>, &CopyField<M>, RefsOf<M>(), FieldRefs<M>::kList};

void AddField(ComponentTypeInfo& info, const char* name, const FieldKind& kind, std::ptrdiff_t member);
void AddMethod(ComponentTypeInfo& info, const char* name, void (Component::*method)());
void AddDecls(ComponentTypeInfo& info, std::span<const FieldDecl> fields,
              std::span<const MethodDecl> methods);
// Table offsets count from the object's start, so they are member pointers of
// Component only while the Component base starts the object: debug builds
// check it for every registered type as it is created.
void CheckComponentFirst(const void* object, const Component* base, const char* typeName);
// Puts the fields and methods registered under baseName before info's own.
bool Inherit(ComponentTypeInfo& info, const char* baseName);
template <class C>
std::unique_ptr<Component> Create() {
    auto c = std::make_unique<C>();
#ifndef NDEBUG
    CheckComponentFirst(c.get(), c.get(), C::kTypeName);
#endif
    return c;
}
}  // namespace Detail

// A registered member of Type (or of a base of Type) as a table entry. offsetof
// on a type with a vtable is conditionally supported: every compiler the game
// builds with supports it for non-virtual bases, which is all a component has.
// clang-format off
#define SW_FIELD(Type, member)                                                              \
    ::sw::FieldDecl{#member, &::sw::Detail::kFieldKind<decltype(Type::member)>, [] {        \
        _Pragma("GCC diagnostic push")                                                      \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                            \
        return static_cast<std::ptrdiff_t>(offsetof(Type, member));                         \
        _Pragma("GCC diagnostic pop")                                                       \
    }()}
#define SW_METHOD(Type, method) \
    ::sw::MethodDecl{#method, static_cast<void (::sw::Component::*)()>(&Type::method)}
// clang-format on

// C's record for ComponentRegistry::Register, from its field and method tables:
//   static constexpr FieldDecl kSquareAdd[] = {SW_FIELD(SquareAdd, stack), SW_FIELD(SquareAdd, cubes)};
//   static constexpr ComponentDecl kTypes[] = {ComponentOf<SquareAdd>(kSquareAdd), ComponentOf<Obtance>()};
//   ComponentRegistry::Register(kTypes);
template <class C>
consteval ComponentDecl ComponentOf(std::span<const FieldDecl> fields = {},
                                    std::span<const MethodDecl> methods = {}) {
    return {C::kTypeName, &Detail::Create<C>, fields, methods};
}

// Chained registration of one component type's fields and methods.
template <class C>
class ComponentType {
public:
    explicit ComponentType(ComponentTypeInfo& info) : info_(&info) {}

    // M may be declared on a base of C.
    template <class M, class B>
    requires std::is_base_of_v<B, C> ComponentType& Field(const char* name, M B::*member) {
        M C::*own = member;
        Detail::AddField(*info_, name, Detail::kFieldKind<M>,
                         Detail::MemberBits<M>(static_cast<Detail::ComponentMember<M>>(own)));
        return *this;
    }

    template <class B>
    requires std::is_base_of_v<B, C> ComponentType& Method(const char* name, void (B::*fn)()) {
        void (C::*own)() = fn;
        Detail::AddMethod(*info_, name, static_cast<void (Component::*)()>(own));
        return *this;
    }

    // More fields and methods from tables (SW_FIELD, SW_METHOD).
    ComponentType& Add(std::span<const FieldDecl> fields, std::span<const MethodDecl> methods = {}) {
        Detail::AddDecls(*info_, fields, methods);
        return *this;
    }

    // Takes the fields and methods registered for B, a base of C, so a derived
    // component is authored like its base without repeating the list. B must be
    // registered first; false (nothing taken) when it is not.
    template <class B>
    requires std::is_base_of_v<B, C> &&(!std::is_same_v<B, C>)bool Inherit();

private:
    ComponentTypeInfo* info_;
};

class ComponentRegistry {
public:
    // Registers (or re-registers, dropping earlier fields) C under its type name.
    template <class C>
    static ComponentType<C> Register(const char* name = C::kTypeName) {
        return ComponentType<C>(Slot(name, &Detail::Create<C>));
    }
    // Registers every type of a constant table, in order (see ComponentOf).
    template <size_t N>
    static void Register(const ComponentDecl (&types)[N]) {
        Register(types, N);
    }
    static void Register(const ComponentDecl* types, size_t count);
    static const ComponentTypeInfo* Find(const std::string& name);
    // The registered type of a live component (by its TypeName), or null.
    static const ComponentTypeInfo* FindFor(const Component& c);

private:
    static ComponentTypeInfo& Slot(const char* name, std::unique_ptr<Component> (*create)());
};

template <class C>
template <class B>
requires std::is_base_of_v<B, C> &&(!std::is_same_v<B, C>)bool ComponentType<C>::Inherit() {
    // The base's readers cast the component to B, which a C is.
    return Detail::Inherit(*info_, RegisteredTypeName<B>());
}

}  // namespace sw
