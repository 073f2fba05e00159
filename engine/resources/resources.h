// Authored assets loaded by path under a configurable root ("Levels/Level3" is
// <root>/Levels/Level3.json), typed, cached; templates (prefabs) and scenes
// built from JSON through the component registry.
//
// Errors never throw to the game: Load returns null and logs one line that
// names the file, the object path and the field.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/io/json_depth.h"
#include "engine/resources/component_registry.h"

namespace sw {

class GameObject;
class Transform;
class Scene;

class JsonAsset;

class Asset {
public:
    virtual ~Asset() = default;
    virtual JsonAsset* AsJson() { return nullptr; }  // a JSON file's asset (no RTTI to ask)
    std::string path;                                // as asked for, without extension
};

// Any JSON file; also the base of typed JSON assets.
class JsonAsset : public Asset {
public:
    JsonAsset* AsJson() override { return this; }
    sw::Json json;
    size_t sourceBytes = 0;  // of the file it was read from; 0 when made in code
};

class TextAsset : public Asset {
public:
    std::string text;
};

// A template (prefab): an authored object hierarchy, instantiated with Instantiate.
class Template : public JsonAsset {};

struct LoadError {
    std::string file;        // path of the file on disk
    std::string objectPath;  // "Root/Child" inside a template or scene, empty when not applicable
    std::string field;       // "components[1].stack", empty when not applicable
    std::string message;
    std::string ToString() const;
};

class Resources {
public:
    // The asset root; "assets" (relative to the working folder) until set. Clears the cache.
    static void SetRoot(const std::string& dir);
    static const std::string& Root();
    static std::string FilePath(const std::string& assetPath, const std::string& ext = ".json");

    // Typed load; T is an Asset type registered with RegisterAssetType (JsonAsset,
    // TextAsset, Template built in). Null on failure, with the error logged.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        // The table holds T's own factory under T's key, so what it gives is a T.
        return std::static_pointer_cast<T>(LoadAny(path, KindKey<T>()));
    }
    static std::shared_ptr<Asset> LoadAny(const std::string& path, const char* typeKey);
    // Reads an asset into the cache ahead of its first Load, so that Load costs
    // nothing then. Quiet: a failure logs nothing and leaves LastError alone (the
    // Load that needs the asset reports it). True when the asset is cached.
    template <class T>
    static bool Preload(const std::string& path) {
        return PreloadAny(path, KindKey<T>());
    }
    static bool PreloadAny(const std::string& path, const char* typeKey);
    // The error of the last failed Load, Instantiate or BuildScene; null after a success.
    static const LoadError* LastError();
    static void SetLastError(const LoadError& e);  // records and logs it
    static void ClearCache();

    // Reads and parses a JSON file; a syntax error names its line and column.
    // `bytes`, when given, gets the file's size.
    static bool ReadJsonFile(const std::string& file, sw::Json& out, LoadError& error,
                             size_t* bytes = nullptr);

    // A typed asset: a JSON file read into a record by a loader function.
    using AssetFactory = std::shared_ptr<Asset> (*)(const sw::Json&, LoadError&);
    template <class T>
    static void RegisterAssetType(AssetFactory f) {
        RegisterAssetTypeKey(KindKey<T>(), f);
    }
    static void RegisterAssetTypeKey(const char* typeKey, AssetFactory f);

    // A packed form of JSON assets, for a build that ships packed files in place of
    // the authored ones: when "<path>.json" cannot be read, "<path><ext>" is, and
    // `unpack` turns its bytes into the document (false with field and message set).
    using Unpacker = bool (*)(std::string_view bytes, sw::Json& out, std::string& field,
                              std::string& message);
    static void RegisterPackedForm(std::string_view ext, Unpacker unpack);
};

// Instantiates a template under parent (or as a root of the active scene).
// The hierarchy is built inactive, references are resolved once every object
// exists, and only then is it activated inside one creation batch: all
// Awake/OnEnable of the copy run before any of its Start. On error nothing
// of the copy is left in the scene; the result is null and the error logged.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr, LoadError* error = nullptr);
GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent = nullptr,
                        LoadError* error = nullptr);
// As Instantiate, but the copy's root is left inactive whatever its file says, so
// nothing of it wakes until it is activated: for objects built ahead of their use.
// `rootActive` gets the root's authored flag. Quiet: a failure logs nothing and
// leaves LastError alone (the plain Instantiate that needs the copy reports it).
GameObject* InstantiateInactive(const Template& t, Transform* parent = nullptr, bool* rootActive = nullptr);
// Activates (or leaves inactive) a copy built by InstantiateInactive as Instantiate
// would have: every Awake and OnEnable of it before any of its Start.
void Wake(GameObject* root, bool active = true);
// Copies a live object with its hierarchy and every registered field of its
// registered components (unregistered ones are skipped with a warning);
// references into the copied hierarchy point into the copy, others are kept.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
// Builds a scene's objects from a scene asset ("Scenes/Home"): all or nothing.
bool BuildScene(Scene& scene, const std::string& scenePath, LoadError* error = nullptr);
// Gives the current Engine one scene builder per entry of a build-settings
// asset ({"scenes": ["Scenes/Logo", ...]}, index = build index). False on error.
bool RegisterBuildScenes(const std::string& buildSettingsPath = "Scenes/BuildSettings");

// Plain records to and from JSON text. Declare the members once with
// SW_JSON_RECORD(Type, member...) next to the type (up to 8; missing members
// keep their defaults when read, unknown ones are ignored).
namespace Detail {
// Reads a member of a record's kind; false for a value of another kind.
template <class M>
bool ReadRecordValue(const Json& j, M& out) {
    if constexpr (std::is_same_v<M, bool>) {
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
    } else if constexpr (std::is_arithmetic_v<M>) {
        if (!j.is_number()) return false;
        out = j.get<M>();
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (!j.is_string()) return false;
        out = j.get<std::string>();
    } else {
        if (!j.is_array()) return false;
        M list;
        for (const Json& e : j) {
            typename M::value_type v{};
            if (!ReadRecordValue(e, v)) return false;
            list.insert(list.end(), std::move(v));
        }
        out = std::move(list);
    }
    return true;
}
}  // namespace Detail

#define SW_JSON_RECORD_F(T, m) std::pair<const char*, decltype(&T::m)>(#m, &T::m)
#define SW_JSON_RECORD_1(T, a) SW_JSON_RECORD_F(T, a)
#define SW_JSON_RECORD_2(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_1(T, __VA_ARGS__)
#define SW_JSON_RECORD_3(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_2(T, __VA_ARGS__)
#define SW_JSON_RECORD_4(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_3(T, __VA_ARGS__)
#define SW_JSON_RECORD_5(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_4(T, __VA_ARGS__)
#define SW_JSON_RECORD_6(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_5(T, __VA_ARGS__)
#define SW_JSON_RECORD_7(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_6(T, __VA_ARGS__)
#define SW_JSON_RECORD_8(T, a, ...) SW_JSON_RECORD_F(T, a), SW_JSON_RECORD_7(T, __VA_ARGS__)
#define SW_JSON_RECORD_N(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) N
#define SW_JSON_RECORD(Type, ...)                                                                        \
    [[maybe_unused]] inline auto SwJsonRecordFields(const Type*) {                                       \
        return std::make_tuple(SW_JSON_RECORD_N(                                                         \
            __VA_ARGS__, SW_JSON_RECORD_8, SW_JSON_RECORD_7, SW_JSON_RECORD_6, SW_JSON_RECORD_5,         \
            SW_JSON_RECORD_4, SW_JSON_RECORD_3, SW_JSON_RECORD_2, SW_JSON_RECORD_1)(Type, __VA_ARGS__)); \
    }

template <class T>
std::string ToJson(const T& record) {
    Json j = Json::object();
    std::apply([&](const auto&... f) { ((j[f.first] = Json(record.*(f.second))), ...); },
               SwJsonRecordFields(static_cast<const T*>(nullptr)));
    return j.dump();
}
// False (out untouched, error filled) for malformed text or a member of the wrong type.
template <class T>
bool FromJson(const std::string& text, T& out, std::string* error = nullptr) {
    JsonParseError where;
    const Json j = Json::parse(text, &where);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = j.is_discarded() ? "not valid JSON: " + where.ToString() : "not a JSON object";
        return false;
    }
    T tmp{};
    const char* wrong = nullptr;
    std::apply(
        [&](const auto&... f) {
            ((wrong || !j.contains(f.first) || Detail::ReadRecordValue(j[f.first], tmp.*(f.second)) ||
              (wrong = f.first)),
             ...);
        },
        SwJsonRecordFields(static_cast<const T*>(nullptr)));
    if (wrong) {
        if (error) *error = std::string("member \"") + wrong + "\" is of the wrong type";
        return false;
    }
    out = std::move(tmp);
    return true;
}

}  // namespace sw
