// The component registry: type name -> factory, authored fields and bindable
// methods. Templates and scenes create components through it, and copies of
// live objects clone every registered field through it.
//
//   ComponentRegistry::Register<SquareAdd>()
//       .Field("stack", &SquareAdd::stack)
//       .Field("cubes", &SquareAdd::cubes);
//   ComponentRegistry::Register<GameManager>().Method("MoveUp", &GameManager::MoveUp);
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
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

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
    virtual void DeferReference(const std::string& path, std::function<bool(GameObject*)> apply) = 0;
    virtual std::shared_ptr<Asset> LoadAsset(const std::string& path, const char* typeKey) = 0;
    // Field-name suffixes for list elements ("cubes" -> "cubes[2]").
    virtual void PushField(const std::string& suffix) = 0;
    virtual void PopField() = 0;
};

template <class T>
const char* RegisteredTypeName() {
    if constexpr (requires { T::kTypeName; })
        return T::kTypeName;
    else
        return "component of the field's type";
}

// How a member type is read from JSON and copied. locate() finds the member
// again at reference-resolution time (the owner is stable, a list element is
// found by index).
template <class T, class = void>
struct FieldCodec;

#define SW_SCALAR_CODEC(Type, test, expected)                                                   \
    template <>                                                                                 \
    struct FieldCodec<Type> {                                                                   \
        static bool Read(const Json& j, Type& dst, FieldContext& ctx, std::function<Type*()>) { \
            if (!(test)) return ctx.Fail("expected " expected);                                 \
            dst = j.get<Type>();                                                                \
            return true;                                                                        \
        }                                                                                       \
        static void Copy(const Type& src, Type& dst, const CloneMap&) { dst = src; }            \
    };
SW_SCALAR_CODEC(int,
                j.is_number_unsigned()
                    ? j.get<uint64_t>() <= INT32_MAX
                    : j.is_number_integer() && j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX,
                "an integer")
SW_SCALAR_CODEC(float, j.is_number(), "a number")
SW_SCALAR_CODEC(double, j.is_number(), "a number")
SW_SCALAR_CODEC(bool, j.is_boolean(), "true or false")
SW_SCALAR_CODEC(std::string, j.is_string(), "a string")
#undef SW_SCALAR_CODEC

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Json& j, E& dst, FieldContext& ctx, std::function<E*()>) {
        if (!j.is_number_integer()) return ctx.Fail("expected an integer");
        dst = static_cast<E>(j.get<int64_t>());
        return true;
    }
    static void Copy(const E& src, E& dst, const CloneMap&) { dst = src; }
};

bool ReadFloats(const Json& j, float* out, size_t n, FieldContext& ctx, const char* expected);
bool ReadColor(const Json& j, Color& out, FieldContext& ctx);

template <>
struct FieldCodec<Vec2> {
    static bool Read(const Json& j, Vec2& dst, FieldContext& ctx, std::function<Vec2*()>) {
        float v[2];
        if (!ReadFloats(j, v, 2, ctx, "[x, y]")) return false;
        dst = {v[0], v[1]};
        return true;
    }
    static void Copy(const Vec2& src, Vec2& dst, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Vec3> {
    static bool Read(const Json& j, Vec3& dst, FieldContext& ctx, std::function<Vec3*()>) {
        float v[3];
        if (!ReadFloats(j, v, 3, ctx, "[x, y, z]")) return false;
        dst = {v[0], v[1], v[2]};
        return true;
    }
    static void Copy(const Vec3& src, Vec3& dst, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& dst, FieldContext& ctx, std::function<Color*()>) {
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

// Object and component references: a path from the template (or scene) root.
template <class T>
struct FieldCodec<Handle<T>> {
    static bool Read(const Json& j, Handle<T>& dst, FieldContext& ctx, std::function<Handle<T>*()> locate) {
        dst.Reset();
        if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return true;
        if (!j.is_string()) return ctx.Fail("expected an object path or null");
        ctx.DeferReference(j.get<std::string>(), Resolve{std::move(locate), &ctx});
        return true;
    }
    // Named, not a lambda: a callable kept in a std::function carries its type's
    // name into the program, and a lambda's names the whole JSON type.
    struct Resolve {
        std::function<Handle<T>*()> locate;
        FieldContext* ctx;
        bool operator()(GameObject* go) const {
            Handle<T>* slot = locate();
            if (!slot) return ctx->Fail("the field is gone before its reference resolved");
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = go;
            } else {
                T* c = go->GetComponent<T>();
                if (!c)
                    return ctx->Fail("object \"" + go->Name() + "\" has no " + RegisteredTypeName<T>() +
                                     " component");
                *slot = c;
            }
            return true;
        }
    };
    static void Copy(const Handle<T>& src, Handle<T>& dst, const CloneMap& map) {
        dst = Remap(src.Get(), map);
    }
};

// Assets by path: loaded (and shared) through Resources.
template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static bool Read(const Json& j, std::shared_ptr<A>& dst, FieldContext& ctx,
                     std::function<std::shared_ptr<A>*()>) {
        dst.reset();
        if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return true;
        if (!j.is_string()) return ctx.Fail("expected an asset path or null");
        // Loaded by A's own key, so the asset is an A.
        dst = std::static_pointer_cast<A>(ctx.LoadAsset(j.get<std::string>(), KindKey<A>()));
        return dst != nullptr;
    }
    static void Copy(const std::shared_ptr<A>& src, std::shared_ptr<A>& dst, const CloneMap&) { dst = src; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& dst, FieldContext& ctx,
                     std::function<std::vector<T>*()> locate) {
        if (!j.is_array()) return ctx.Fail("expected an array");
        dst.assign(j.size(), T{});
        for (size_t i = 0; i < j.size(); ++i) {
            std::string suffix = "[";  // appended: g++ 12 warns falsely on "[" + ... in optimised builds
            suffix += std::to_string(i);
            suffix += ']';
            ctx.PushField(suffix);
            bool ok = FieldCodec<T>::Read(j[i], dst[i], ctx, std::function<T*()>(Element{locate, i}));
            ctx.PopField();
            if (!ok) return false;
        }
        return true;
    }
    // The list's element found again by index (the list may have grown meanwhile); named for the reason
    // above.
    struct Element {
        std::function<std::vector<T>*()> locate;
        size_t i;
        T* operator()() const {
            auto* v = locate();
            return v && i < v->size() ? &(*v)[i] : nullptr;
        }
    };
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneMap& map) {
        dst.assign(src.size(), T{});
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(src[i], dst[i], map);
    }
};

template <>
struct FieldCodec<MethodBinding> {
    static bool Read(const Json& j, MethodBinding& dst, FieldContext& ctx,
                     std::function<MethodBinding*()> locate);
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

// A field's reader, copier and reference getter are plain functions over the
// stored member pointer: a std::function per registered field costs a distinct
// type (code, vtable and type name) per field, which the web download pays for.
struct FieldInfo {
    std::string name;
    using ReadFn = bool (*)(const FieldInfo&, Component&, const Json&, FieldContext&);
    using CopyFn = void (*)(const FieldInfo&, const Component& src, Component& dst, const CloneMap&);
    ReadFn readFn = nullptr;
    CopyFn copyFn = nullptr;
    alignas(std::max_align_t) unsigned char member[sizeof(void*) * 2] = {};  // the M B::* pointer

    bool read(Component& c, const Json& j, FieldContext& ctx) const { return readFn(*this, c, j, ctx); }
    void copy(const Component& src, Component& dst, const CloneMap& map) const {
        copyFn(*this, src, dst, map);
    }

    // Set for object and component references (and lists of them): refs(c, out).
    struct Refs {
        void (*get)(const unsigned char* member, const Component&, std::vector<Object*>&) = nullptr;
        alignas(std::max_align_t) unsigned char member[sizeof(void*) * 2] = {};
        explicit operator bool() const { return get != nullptr; }
        void operator()(const Component& c, std::vector<Object*>& out) const { get(member, c, out); }
    } refs;
    bool isList = false;
};

struct MethodInfo {
    std::string name;
    void (*callFn)(const MethodInfo&, Component&) = nullptr;
    alignas(std::max_align_t) unsigned char method[sizeof(void*) * 2] = {};  // the void (B::*)() pointer

    void call(Component& c) const { callFn(*this, c); }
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
// The field found again later: the owner is stable, so its address is.
template <class M>
struct Fixed {
    M* field;
    M* operator()() const { return field; }
};
template <class M>
std::function<M*()> FixedSlot(M* field) {
    return Fixed<M>{field};
}

template <class P>
void Store(unsigned char* bytes, P p) {
    static_assert(sizeof(P) <= sizeof(void*) * 2 && std::is_trivially_copyable_v<P>);
    std::memcpy(bytes, &p, sizeof(P));
}
template <class P>
P Load(const unsigned char* bytes) {
    P p;
    std::memcpy(&p, bytes, sizeof(P));
    return p;
}

template <class C, class M, class B>
bool ReadField(const FieldInfo& f, Component& c, const Json& j, FieldContext& ctx) {
    M& field = static_cast<C&>(c).*Load<M B::*>(f.member);
    return FieldCodec<M>::Read(j, field, ctx, FixedSlot(&field));
}

template <class C, class M, class B>
void CopyField(const FieldInfo& f, const Component& src, Component& dst, const CloneMap& map) {
    const auto member = Load<M B::*>(f.member);
    FieldCodec<M>::Copy(static_cast<const C&>(src).*member, static_cast<C&>(dst).*member, map);
}

template <class C, class M, class B>
void FieldReferences(const unsigned char* member, const Component& c, std::vector<Object*>& out) {
    FieldRefs<M>::Get(static_cast<const C&>(c).*Load<M B::*>(member), out);
}

template <class C, class B>
void CallMethod(const MethodInfo& m, Component& c) {
    (static_cast<C&>(c).*Load<void (B::*)()>(m.method))();
}
}  // namespace Detail

// Chained registration of one component type's fields and methods.
template <class C>
class ComponentType {
public:
    explicit ComponentType(ComponentTypeInfo& info) : info_(&info) {}

    // M may be declared on a base of C.
    template <class M, class B>
    requires std::is_base_of_v<B, C> ComponentType& Field(const char* name, M B::*member) {
        FieldInfo f;
        f.name = name;
        f.readFn = &Detail::ReadField<C, M, B>;
        f.copyFn = &Detail::CopyField<C, M, B>;
        Detail::Store(f.member, member);
        if constexpr (FieldRefs<M>::kReference) {
            f.refs.get = &Detail::FieldReferences<C, M, B>;
            Detail::Store(f.refs.member, member);
            f.isList = FieldRefs<M>::kList;
        }
        info_->fields.push_back(std::move(f));
        return *this;
    }

    template <class B>
    requires std::is_base_of_v<B, C> ComponentType& Method(const char* name, void (B::*fn)()) {
        MethodInfo m;
        m.name = name;
        m.callFn = &Detail::CallMethod<C, B>;
        Detail::Store(m.method, fn);
        info_->methods.push_back(std::move(m));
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
        ComponentTypeInfo& info = Slot(name);
        info.create = +[] { return std::unique_ptr<Component>(std::make_unique<C>()); };
        return ComponentType<C>(info);
    }
    static const ComponentTypeInfo* Find(const std::string& name);
    // The registered type of a live component (by its TypeName), or null.
    static const ComponentTypeInfo* FindFor(const Component& c);

private:
    static ComponentTypeInfo& Slot(const std::string& name);
};

template <class C>
template <class B>
requires std::is_base_of_v<B, C> &&(!std::is_same_v<B, C>)bool ComponentType<C>::Inherit() {
    // The base's readers cast the component to B, which a C is.
    const ComponentTypeInfo* base = ComponentRegistry::Find(RegisteredTypeName<B>());
    if (!base || base == info_) return false;
    const auto fields = base->fields;
    const auto methods = base->methods;
    info_->fields.insert(info_->fields.begin(), fields.begin(), fields.end());
    info_->methods.insert(info_->methods.begin(), methods.begin(), methods.end());
    return true;
}

}  // namespace sw
