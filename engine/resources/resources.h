// Authored assets loaded by path under a configurable root ("Levels/Level3" is
// <root>/Levels/Level3.json), typed, cached; templates (prefabs) and scenes
// built from JSON through the component registry.
//
// Errors never throw to the game: Load returns null and logs one line that
// names the file, the object path and the field.
#pragma once
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace sw {

class GameObject;
class Transform;
class Scene;

class Asset {
public:
    virtual ~Asset() = default;
    std::string path;  // as asked for, without extension
};

// Any JSON file; also the base of typed JSON assets.
class JsonAsset : public Asset {
public:
    nlohmann::ordered_json json;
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
    static void SetRoot(const std::string& dir);
    static const std::string& Root();
    static std::string FilePath(const std::string& assetPath, const std::string& ext = ".json");

    // Typed load; T is an Asset type registered with RegisterAssetType (JsonAsset,
    // TextAsset, Template built in). Null on failure, with the error logged.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(LoadAny(path, typeid(T).name()));
    }
    static std::shared_ptr<Asset> LoadAny(const std::string& path, const char* typeKey);
    static const LoadError* LastError();
    static void ClearCache();

    // A typed asset: a JSON file read into a record by a loader function.
    using AssetFactory = std::function<std::shared_ptr<Asset>(const nlohmann::ordered_json&, LoadError&)>;
    template <class T>
    static void RegisterAssetType(AssetFactory f) { RegisterAssetTypeKey(typeid(T).name(), std::move(f)); }
    static void RegisterAssetTypeKey(const char* typeKey, AssetFactory f);
};

// Instantiates a template under parent (or as a root of the active scene).
// All Awake/OnEnable of the copy run before any of its Start. Null on error, logged.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent = nullptr);
// Copies a live object with its hierarchy; references inside the copy point into the copy.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
// Builds a scene's objects from a scene asset ("Scenes/Home").
bool BuildScene(Scene& scene, const std::string& scenePath, LoadError* error = nullptr);

}  // namespace sw
