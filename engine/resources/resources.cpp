// The asset loader: files under the asset root, parsed once and cached per
// (type, path); typed assets come from registered factories.
#include "engine/resources/resources.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/io/paths.h"
#include "engine/io/read_file.h"

namespace sw {
namespace {

using OJson = Json;

struct Loader {
    std::string root = "assets";
    std::map<std::string, std::shared_ptr<Asset>> cache;  // typeKey + '\n' + path
    LoadError lastError;
    bool hasError = false;
};

// The built-in JSON assets keep the parsed document itself: taken, not copied
// (a copy of a panel's document is thousands of allocations).
using TakingFactory = std::shared_ptr<Asset> (*)(OJson&, LoadError&);

std::shared_ptr<Asset> MakeJsonAsset(OJson& j, LoadError&) {
    auto a = std::make_shared<JsonAsset>();
    a->json = std::move(j);
    return a;
}

std::shared_ptr<Asset> MakeTemplate(OJson& j, LoadError& e) {
    if (!j.is_object()) {
        e.message = "a template must be a JSON object";
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->json = std::move(j);
    return t;
}

// Asset types are registered once for the process, like component types: a
// handful, so a list searched in order. A type registered over a built-in one
// takes its place.
struct Factory {
    std::string key;
    Resources::AssetFactory make = nullptr;  // a typed asset's loader,
    TakingFactory take = nullptr;            // or a built-in one keeping the document
};
std::vector<Factory>& Factories() {
    static std::vector<Factory> f = {
        {KindKey<JsonAsset>(), nullptr, MakeJsonAsset},
        {KindKey<Template>(), nullptr, MakeTemplate},
    };
    return f;
}
Factory* FindFactory(const char* typeKey) {
    for (Factory& f : Factories())
        if (f.key == typeKey) return &f;
    return nullptr;
}

// Registered once for the process, like the asset types.
std::vector<std::pair<std::string, Resources::Unpacker>>& PackedForms() {
    static std::vector<std::pair<std::string, Resources::Unpacker>> forms;
    return forms;
}

Loader& L() {
    return Services::Current().Get<Loader>();
}

}  // namespace

std::string LoadError::ToString() const {
    std::string s = file.empty() ? std::string("<no file>") : file;
    if (!objectPath.empty()) s += ": object \"" + objectPath + "\"";
    if (!field.empty()) s += std::string(objectPath.empty() ? ":" : ",") + " field \"" + field + "\"";
    return s + ": " + message;
}

void Resources::SetRoot(const std::string& dir) {
    L().root = dir;
    L().cache.clear();
}

const std::string& Resources::Root() {
    return L().root;
}

std::string Resources::FilePath(const std::string& assetPath, const std::string& ext) {
    return L().root + "/" + assetPath + ext;
}

namespace {
bool ParseJsonText(const std::string& text, OJson& out, LoadError& error) {
    if (std::string deep = JsonNestingProblem(text); !deep.empty()) {
        error.message = deep;
        return false;
    }
    JsonParseError where;
    Json j = Json::parse(text, &where);
    if (j.is_discarded()) {
        error.message = "malformed JSON at " + where.ToString();
        return false;
    }
    out = std::move(j);
    return true;
}

// The asset's document from its JSON file or, when that cannot be read, from a
// packed form of it; `e.file` names the file that was read.
bool ReadAssetJson(const std::string& path, OJson& out, LoadError& e, size_t& bytes) {
    e.file = Resources::FilePath(path);
    std::string text;
    if (ReadFile(e.file, text)) {
        bytes = text.size();
        return ParseJsonText(text, out, e);
    }
    for (const auto& [ext, unpack] : PackedForms()) {
        const std::string packed = Resources::FilePath(path, ext);
        if (!ReadFile(packed, text)) continue;
        e.file = packed;
        bytes = text.size();
        OJson j;
        if (!unpack(text, j, e.field, e.message)) {
            if (e.message.empty()) e.message = "not a valid packed file";
            return false;
        }
        out = std::move(j);
        return true;
    }
    e.message = "cannot read the file (missing or unreadable)";
    return false;
}
}  // namespace

bool Resources::ReadJsonFile(const std::string& file, OJson& out, LoadError& error, size_t* bytes) {
    error.file = file;
    std::string text;
    if (!ReadFile(file, text)) {
        error.message = "cannot read the file (missing or unreadable)";
        return false;
    }
    if (bytes) *bytes = text.size();
    return ParseJsonText(text, out, error);
}

void Resources::RegisterPackedForm(std::string_view ext, Unpacker unpack) {
    for (auto& form : PackedForms())
        if (form.first == ext) return void(form.second = unpack);
    PackedForms().emplace_back(std::string(ext), unpack);
}

namespace {
// Reads the asset into the cache; null with `e` filled on failure, nothing logged.
std::shared_ptr<Asset> Read(const std::string& path, const char* typeKey, const std::string& key,
                            LoadError& e) {
    std::shared_ptr<Asset> asset;
    if (!StaysUnderRoot(path)) {
        e.file = Resources::FilePath(path);
        e.message = "the asset path \"" + path + "\" leaves the asset root (absolute, or with \"..\")";
    } else if (std::string(typeKey) == KindKey<TextAsset>()) {
        e.file = Resources::FilePath(path, ".txt");
        auto t = std::make_shared<TextAsset>();
        if (ReadFile(e.file, t->text))
            asset = t;
        else
            e.message = "cannot read the file (missing or unreadable)";
    } else {
        const Factory* found = FindFactory(typeKey);
        if (!found) {
            e.file = Resources::FilePath(path);
            e.message = std::string("no asset type registered for ") + typeKey;
        } else {
            // Copied: a loader may register types of its own.
            const Resources::AssetFactory make = found->make;
            const TakingFactory take = found->take;
            OJson j;
            size_t bytes = 0;
            if (ReadAssetJson(path, j, e, bytes)) {
                const std::string read = e.file;
                asset = make ? make(j, e) : take(j, e);
                if (!asset && e.message.empty()) e.message = "not a valid asset of its type";
                if (auto* json = asset ? asset->AsJson() : nullptr) json->sourceBytes = bytes;
                if (e.file.empty()) e.file = read;
            }
        }
    }
    if (!asset) return nullptr;
    asset->path = path;
    L().cache[key] = asset;
    return asset;
}
}  // namespace

std::shared_ptr<Asset> Resources::LoadAny(const std::string& path, const char* typeKey) {
    Loader& l = L();
    // Built in a kept buffer: a cached asset (a material per mesh of a level) costs no allocation.
#ifdef __EMSCRIPTEN__
    static std::string key;  // one thread, and no per-thread teardown linked for it
#else
    thread_local std::string key;
#endif
    key.assign(typeKey).append(1, '\n').append(path);
    if (auto it = l.cache.find(key); it != l.cache.end()) {
        l.hasError = false;
        return it->second;
    }
    LoadError e;
    const std::string owned = key;  // a factory may load other assets, reusing the buffer
    std::shared_ptr<Asset> asset = Read(path, typeKey, owned, e);
    if (!asset) {
        SetLastError(e);
        return nullptr;
    }
    l.hasError = false;
    return asset;
}

bool Resources::PreloadAny(const std::string& path, const char* typeKey) {
    std::string key = std::string(typeKey) + '\n' + path;
    if (L().cache.count(key)) return true;
    LoadError ignored;
    return Read(path, typeKey, key, ignored) != nullptr;
}

const LoadError* Resources::LastError() {
    return L().hasError ? &L().lastError : nullptr;
}

void Resources::SetLastError(const LoadError& e) {
    L().lastError = e;
    L().hasError = true;
    Log::Error("{0}", e.ToString());
}

void Resources::ClearCache() {
    L().cache.clear();
}

void Resources::RegisterAssetTypeKey(const char* typeKey, AssetFactory f) {
    if (Factory* known = FindFactory(typeKey))
        *known = {typeKey, f, nullptr};
    else
        Factories().push_back({typeKey, f, nullptr});
    // Earlier loads of this type came from the previous factory.
    for (auto it = L().cache.begin(); it != L().cache.end();)
        it = it->first.rfind(std::string(typeKey) + '\n', 0) == 0 ? L().cache.erase(it) : std::next(it);
}

}  // namespace sw
