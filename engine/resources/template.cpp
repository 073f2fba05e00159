// Templates and scenes from JSON, and copies of live objects.
//
// [SECTION] Field kinds shared by every reader
// [SECTION] The registry
// [SECTION] Builder: one template or scene file at a time, references deferred
// [SECTION] Public entry points: Instantiate, BuildScene, RegisterBuildScenes
// [SECTION] Copies of live objects
//
// Everything is built below an inactive root, so no Awake runs while the copy
// is incomplete; on error the root is destroyed before anything saw it.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/engine_internal.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/resources.h"

namespace sw {

// [SECTION] Field kinds shared by every reader

bool ReadFloats(const Json& j, float* out, size_t n, FieldContext& ctx, const char* expected) {
    // The size must match exactly, so a vector is rejected whether it has too few or too many
    // numbers. Elements go straight to `out`, so if a later one is not a number the earlier ones
    // are already written; callers should use `out` only after true.
    if (!j.is_array() || j.size() != n) return ctx.Fail(std::string("expected ") + expected);
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return ctx.Fail(std::string("expected ") + expected);
        out[i] = j[i].get<float>();
    }
    return true;
}

// Writes `out` only once the whole value has been accepted, so a malformed colour leaves the old
// one in place. Both forms start from an alpha of 1, which a three-number array or a
// seven-character string keeps. Array numbers are taken as they are, without clamping to 0..1.
bool ReadColor(const Json& j, Color& out, FieldContext& ctx) {
    static const char* kExpected = "expected [r, g, b, a] or \"#rrggbb\" / \"#rrggbbaa\"";
    if (j.is_array()) {
        if (j.size() != 4 && j.size() != 3) return ctx.Fail(kExpected);
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return ctx.Fail(kExpected);
            v[i] = j[i].get<float>();
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (!j.is_string()) return ctx.Fail(kExpected);
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.Fail(kExpected);
    float v[4] = {1, 1, 1, 1};
    // Each step reads the two digits after position i. "#ff8000" has size 7, so i takes 0, 2 and
    // 4: "ff" gives 255 and 1.0, "80" gives 128 and about 0.502, "00" gives 0. The size check
    // above allows just 7 or 9 characters, which keeps s[i + 2] inside the string.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int byte = 0;
        for (char ch : {s[i + 1], s[i + 2]}) {
            int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                               : -1;
            if (d < 0) return ctx.Fail(kExpected);
            byte = byte * 16 + d;
        }
        v[i / 2] = static_cast<float>(byte) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool ReadInt(const Json& j, int& dst, FieldContext& ctx) {
    // Unsigned values need their own test first, because the JSON library also reports them as
    // integers and reading a huge one as int64_t would wrap: 18446744073709551615 would become -1
    // and pass. 3000000000 fails here, and so does 1.0, which is stored as a float.
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= INT32_MAX
                                             : j.is_number_integer() && j.get<int64_t>() >= INT32_MIN &&
                                                   j.get<int64_t>() <= INT32_MAX;
    if (!fits) return ctx.Fail("expected an integer");
    dst = j.get<int>();
    return true;
}

bool ReadEnumValue(const Json& j, int64_t& dst, FieldContext& ctx) {
    if (!j.is_number_integer()) return ctx.Fail("expected an integer");
    dst = j.get<int64_t>();
    return true;
}

// Returns an extended copy and leaves this slot as it was, so a reader can derive one slot per
// element from the same parent slot. The depth test comes before the write because steps_ has room
// for kMaxSteps entries at most.
FieldSlot FieldSlot::Then(Step step, size_t arg) const {
    FieldSlot next = *this;
    if (depth_ == kMaxSteps) {
        // Only a registered type's nesting gets here, never a file's: a fault of the code.
        Log::Error("FieldSlot: fields nested deeper than {0} lists and records", kMaxSteps);
        std::abort();
    }
    next.steps_[next.depth_++] = {step, arg};
    return next;
}

namespace {
// A reference field's resolution, one type for every reference kind.
struct ResolveReference {
    // The field is kept as a route rather than an address. Resolution runs after more of the file
    // has been read, when a list on the way may have moved its elements, so the address is worked
    // out afresh by slot.Get() and may turn out null.
    FieldSlot slot;
    const ReferenceKind* ref;
    FieldContext* ctx;
    bool operator()(GameObject* go) const {
        void* field = slot.Get();
        if (!field) return ctx->Fail("the field is gone before its reference resolved");
        Object* found = go;
        // Without a kind the reference is to the GameObject itself. With one, the path still names
        // an object, and the component of that kind is looked up on it; an object lacking it is an
        // error, not a null reference.
        if (ref->kind) {
            found = go->GetComponentOfKind(*ref->kind);
            if (!found)
                return ctx->Fail("object \"" + go->Name() + "\" has no " + ref->typeName + " component");
        }
        ref->assign(field, found);
        return true;
    }
};
}  // namespace

bool ReadReference(const Json& j, FieldContext& ctx, const FieldSlot& slot, const ReferenceKind& ref) {
    // Null and "" both mean no reference: nothing is deferred and the field is not written, so it
    // keeps the value it already had. ReadAsset differs here, since it clears its destination
    // first.
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return true;
    if (!j.is_string()) return ctx.Fail("expected an object path or null");
    // The target may be an object that has not been built yet, so just the path and the action are
    // queued. The action holds the addresses of `ref` and `ctx`, so both must still exist when the
    // queue is resolved.
    ctx.DeferReference(j.get<std::string>(), ResolveReference{slot, &ref, &ctx});
    return true;
}

bool ReadAsset(const Json& j, std::shared_ptr<Asset>& dst, FieldContext& ctx, const char* typeKey) {
    // Cleared before any check, so null, "" and every failure leave the field empty rather than
    // holding the previous asset. LoadAsset is expected to report its own failure through the
    // context, which is why no message is added when it returns null.
    dst.reset();
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return true;
    if (!j.is_string()) return ctx.Fail("expected an asset path or null");
    dst = ctx.LoadAsset(j.get<std::string>(), typeKey);
    return dst != nullptr;
}

// Reads each element with the caller's `read`, giving it two views of the same place: at(list, i)
// is the address to fill now, and slot.Then(at, i) is the route by which a deferred reference
// finds it later. The index is pushed as a field name, so an error inside element 2 of "points"
// reads "points[2]". The pop must happen before the early return, or later errors would carry the
// stale index.
bool ReadElements(const Json& j, void* list, FieldContext& ctx, const FieldSlot& slot, FieldSlot::Step at,
                  ElementRead read) {
    for (size_t i = 0; i < j.size(); ++i) {
        std::string suffix = "[";  // appended: g++ 12 warns falsely on "[" + ... in optimised builds
        suffix += std::to_string(i);
        suffix += ']';
        ctx.PushField(suffix);
        bool ok = read(j[i], at(list, i), ctx, slot.Then(at, i));
        ctx.PopField();
        if (!ok) return false;
    }
    return true;
}

bool FieldCodec<MethodBinding>::Read(const Json& j, MethodBinding& dst, FieldContext& ctx,
                                     const FieldSlot& slot) {
    // Emptied first, so null produces a binding that Invoke ignores.
    dst = {};
    if (j.is_null()) return true;
    if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("method") ||
        !j["method"].is_string())
        return ctx.Fail("expected {\"target\": object path, \"method\": name}");
    std::string method = j["method"].get<std::string>();
    // `slot` and `method` are captured by value because both locals are gone when this runs.
    // Components are tried in their order on the object, and the first whose registered type has
    // the method is bound, so with two candidates the later one cannot be chosen from the file.
    ctx.DeferReference(j["target"].get<std::string>(), [slot, method, &ctx](GameObject* go) {
        for (auto& c : go->components()) {
            const ComponentTypeInfo* info = ComponentRegistry::FindFor(*c);
            if (info && info->FindMethod(method)) {
                if (auto* binding = static_cast<MethodBinding*>(slot.Get())) *binding = {c.get(), method};
                return true;
            }
        }
        return ctx.Fail("no component of \"" + go->Name() + "\" has a registered method \"" + method + "\"");
    });
    return true;
}

// An unset or vanished target and an empty method name are normal and do nothing. A live target
// whose type lacks the method gets a warning, since the name is looked up again at each call
// rather than stored as a pointer.
void MethodBinding::Invoke() const {
    Component* c = target.Get();
    if (!c || method.empty()) return;
    const ComponentTypeInfo* info = ComponentRegistry::FindFor(*c);
    const MethodInfo* m = info ? info->FindMethod(method) : nullptr;
    if (!m) {
        Log::Warning("No registered method {0} on {1}", method, c->TypeName());
        return;
    }
    m->call(*c);
}

// [SECTION] The registry

namespace {
// A function-local static is built on first use, so registrations made by static initialisers in
// other translation units work whatever order those run in.
std::map<std::string, std::unique_ptr<ComponentTypeInfo>>& Types() {
    static std::map<std::string, std::unique_ptr<ComponentTypeInfo>> types;
    return types;
}
}  // namespace

// The first match wins. Inherit puts the base's fields ahead of the type's own, so if both have a
// field of one name the base's is found. The pointer leads into the `fields` vector and is invalid
// once a field is added or the type is registered again.
const FieldInfo* ComponentTypeInfo::FindField(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Stores the address of `kind`, not a copy, so the kind must live as long as the registry entry.
void Detail::AddField(ComponentTypeInfo& info, const char* name, const FieldKind& kind,
                      std::ptrdiff_t member) {
    info.fields.push_back({name, &kind, member});
}

void Detail::AddMethod(ComponentTypeInfo& info, const char* name, void (Component::*method)()) {
    info.methods.push_back({name, method});
}

void Detail::AddDecls(ComponentTypeInfo& info, std::span<const FieldDecl> fields,
                      std::span<const MethodDecl> methods) {
    for (const FieldDecl& f : fields) info.fields.push_back({f.name, f.kind, f.member});
    for (const MethodDecl& m : methods) info.methods.push_back({m.name, m.method});
}

// Puts a copy of the base's fields and methods before the type's own. The base must already be
// registered, and complete: what is added to it later does not reach this type. For a chain A, B,
// C, B has to inherit from A before C inherits from B, and C then gets both. Returns false with
// `info` unchanged when the base is unknown or is the type itself.
bool Detail::Inherit(ComponentTypeInfo& info, const char* baseName) {
    const ComponentTypeInfo* base = ComponentRegistry::Find(baseName);
    if (!base || base == &info) return false;
    // Built anew, not inserted at the front: a vector's range insert is a large routine for one caller.
    std::vector<FieldInfo> fields = base->fields;
    for (FieldInfo& f : info.fields) fields.push_back(std::move(f));
    info.fields = std::move(fields);
    std::vector<MethodInfo> methods = base->methods;
    for (MethodInfo& m : info.methods) methods.push_back(std::move(m));
    info.methods = std::move(methods);
    return true;
}

// Compares the address of the whole object with that of its Component part. They can differ when a
// type has several bases. Fields are recorded as one distance per member, so a shifted base would
// make every such distance point at the wrong bytes; stopping the program is preferred to writing
// there.
void Detail::CheckComponentFirst(const void* object, const Component* base, const char* typeName) {
    if (static_cast<const void*>(base) == object) return;
    Log::Error(
        "ComponentRegistry: {0} does not start with its Component base, so its fields would be misplaced",
        typeName);
    std::abort();
}

const MethodInfo* ComponentTypeInfo::FindMethod(const std::string& n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// Gives an empty entry under `name`. Registering a name again resets the existing entry in place,
// so pointers to the ComponentTypeInfo stay valid while its old fields and methods are dropped.
// With two declarations of one name, the later one is what remains.
ComponentTypeInfo& ComponentRegistry::Slot(const char* name, std::unique_ptr<Component> (*create)()) {
    auto& slot = Types()[name];
    if (!slot) slot = std::make_unique<ComponentTypeInfo>();
    *slot = ComponentTypeInfo{};
    slot->name = name;
    slot->create = create;
    return *slot;
}

void ComponentRegistry::Register(const ComponentDecl* types, size_t count) {
    for (const ComponentDecl& t : std::span(types, count))
        Detail::AddDecls(Slot(t.name, t.create), t.fields, t.methods);
}

const ComponentTypeInfo* ComponentRegistry::Find(const std::string& name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second.get();
}

// Matches by the string from TypeName(), so that string has to equal the registered name. Null
// means the type is not registered, and callers decide whether this is an error, a warning or a
// reason to skip.
const ComponentTypeInfo* ComponentRegistry::FindFor(const Component& c) {
    return Find(c.TypeName());
}

// [SECTION] Builder

namespace {

const std::set<std::string> kObjectMembers = {"name",  "active",     "position", "rotation",
                                              "scale", "components", "children", "template"};

// One file being read: where its references resolve from.
struct Frame {
    std::string file;                    // a scene's file, or empty for a template:
    const std::string* asset = nullptr;  // the template's asset path, made a file name only for an error
    GameObject* root = nullptr;          // a template's root, once created
    const std::vector<GameObject*>* roots = nullptr;  // or a scene's roots
    // A null `asset` marks a scene, while an asset pointing to an empty string marks a template
    // that has no file. Keep the two apart, or errors in templates made in code would be reported
    // without any name.
    std::string File() const {
        if (!asset) return file;
        return asset->empty() ? std::string("<template made in code>") : Resources::FilePath(*asset);
    }
};

// A reference waiting for its file to be complete. Object path and field are copied when it is
// queued, as the builder has moved on by the time it resolves. `frame` points at a local of the
// function building that file, so entries must be resolved or abandoned before that function
// returns.
struct Pending {
    std::string path, objectPath, field;
    Frame* frame;
    Callback<bool(GameObject*)> apply;
};

// Looks at direct children, not deeper ones, and takes the first when several share the name.
GameObject* ChildNamed(GameObject* go, const std::string& name) {
    for (Transform* t : go->transform()->children())
        if (t->gameObject()->Name() == name) return t->gameObject();
    return nullptr;
}

// "A/B" from a template root (its children first), or from a scene's roots; "." is the root.
GameObject* Resolve(const std::string& path, const Frame& frame) {
    // A scene has no single root, so "." resolves to nothing there and is reported as an
    // unresolved reference.
    if (path == ".") return frame.roots ? nullptr : frame.root;
    GameObject* at = frame.root;
    size_t start = 0;
    bool first = true;
    // One path segment per turn. For "Arm/Hand" in a template, the first turn finds Arm among the
    // root's children and sets start to 4; the second finds Hand below Arm, sees no further slash
    // and returns it. The root's own name is not part of a template path, whereas a scene path
    // begins with a root's name. "Arm/" asks for a child with an empty name.
    for (;;) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        GameObject* next = nullptr;
        if (first && frame.roots) {
            for (GameObject* r : *frame.roots)
                if (r->Name() == name) {
                    next = r;
                    break;
                }
        } else if (at) {
            next = ChildNamed(at, name);
        }
        if (!next) return nullptr;
        at = next;
        first = false;
        if (slash == std::string::npos) return at;
        start = slash + 1;
    }
}

constexpr long kMaxDepth = 64;                        // within one file
constexpr long kMaxTotalDepth = 512;                  // through nested template files
constexpr long kMaxObjects = 100000;                  // in one build, all files together
constexpr size_t kMaxSourceBytes = size_t(16) << 20;  // of every file a build reads, each time it is read

class Builder : public FieldContext {
public:
    explicit Builder(Scene& scene) : scene_(scene) {}

    // Only the first failure is recorded; those reported while the calls unwind are ignored, so
    // the error keeps naming the innermost cause. Returning false in every case lets readers write
    // `return ctx.Fail(...)`.
    bool Fail(const std::string& message) override {
        if (!failed_) {
            error.file = frame_ ? frame_->File() : std::string();
            error.objectPath = objectPath_;
            error.field = FieldName();
            error.message = message;
        }
        failed_ = true;
        return false;
    }
    void DeferReference(const std::string& path, Callback<bool(GameObject*)> apply) override {
        pending_.push_back({path, objectPath_, FieldName(), frame_, std::move(apply)});
    }
    std::shared_ptr<Asset> LoadAsset(const std::string& path, const char* typeKey) override {
        auto a = Resources::LoadAny(path, typeKey);
        if (!a) {
            const LoadError* inner = Resources::LastError();
            Fail("cannot load asset \"" + path + "\"" +
                 (inner ? " (" + inner->ToString() + ")" : std::string()));
        }
        return a;
    }
    // Counts a file read into the build; a small file included many times adds up as a big one would.
    // `fileOf` names the file, called only for the error: a build within budget makes no file names.
    template <class FileOf>
    bool AddSource(size_t bytes, const FileOf& fileOf) {
        // Counted per inclusion, not per distinct file. The limit is 16777216 bytes: a scene of
        // 9000000 bytes passes, and a template of 9000000 bytes inside it brings the sum to
        // 18000000 and fails. A sum exactly at the limit is accepted.
        sourceBytes_ += bytes;
        if (sourceBytes_ <= kMaxSourceBytes) return true;
        // Taken before Fail sets failed_. Without a frame Fail records an empty file name, which
        // is filled in below, but only if this failure is the one that was recorded.
        const bool first = !failed_;
        const std::string file = fileOf();
        Fail("the template files of one build pass 16 MB together (" + std::to_string(sourceBytes_) +
             " bytes with \"" + file + "\")");
        if (first && !frame_) error.file = file;  // the outermost file itself
        return false;
    }
    void PushField(const std::string& suffix) override { field_.push_back(suffix); }
    void PopField() override { field_.pop_back(); }

    // A template file's root under parent; the file's own references resolve before it returns.
    // `asset` names the template (empty for one made in code) and outlives the build.
    GameObject* BuildTemplate(const Json& node, Transform* parent, const std::string& asset, bool outermost) {
        // The order matters. Enter notes how many references are already waiting and resets the
        // path and field names, BuildObject then queues this file's references against `frame`,
        // and the root must be stored in the frame before ResolveFrom walks from it.
        Frame frame{{}, &asset, nullptr, nullptr};
        Enter enter(*this, frame);
        GameObject* go = BuildObject(node, parent, "", outermost);
        if (!go) return nullptr;
        frame.root = go;
        // Touches just this file's entries, since the including file's lie below firstPending and
        // nested files have removed theirs. It runs before the including object applies its own
        // name and children, so a template's references cannot depend on what its user adds.
        ResolveFrom(enter.firstPending);
        return failed_ ? nullptr : go;
    }

    // A scene's root objects; references resolve from all of them.
    bool BuildSceneObjects(const Json& objects, const std::string& file) {
        // The frame holds the address of this vector while it is being filled, and resolution
        // waits until the loop is over. The first object of a scene can therefore refer to the
        // last.
        std::vector<GameObject*> roots;
        Frame frame{file, nullptr, nullptr, &roots};
        Enter enter(*this, frame);
        for (size_t i = 0; i < objects.size(); ++i) {
            GameObject* go = BuildObject(objects[i], nullptr, "", true);
            // Roots made so far are left where they are; they are listed in `created`, from which
            // Finish destroys them.
            if (!go) return false;
            roots.push_back(go);
        }
        ResolveFrom(enter.firstPending);
        return !failed_;
    }

    LoadError error;
    bool failed() const { return failed_; }
    std::vector<GameObject*> created;                      // outermost roots, destroyed on failure
    std::vector<std::pair<GameObject*, bool>> activation;  // their authored active flags

private:
    // Switches to another file: object paths and field names start afresh.
    struct Enter {
        Builder& b;
        Frame* savedFrame;
        std::string savedPath;
        std::vector<std::string> savedField;
        size_t firstPending;
        // firstPending is the queue length on entry, which separates this file's references from
        // the outer file's. Swapping with the empty savedField leaves the builder with no field
        // names, and the destructor swaps the old ones back, so each push made inside must have
        // been popped by then.
        Enter(Builder& b_, Frame& f)
            : b(b_), savedFrame(b_.frame_), savedPath(b_.objectPath_), firstPending(b_.pending_.size()) {
            b.frame_ = &f;
            b.objectPath_.clear();
            b.field_.swap(savedField);
        }
        ~Enter() {
            b.frame_ = savedFrame;
            b.objectPath_ = savedPath;
            b.field_.swap(savedField);
        }
    };
    // Names a field for as long as the scope lives, so that the many early returns cannot leave a
    // name behind. Fail has to be called while the scope is still open, as it reads the names at
    // that moment.
    struct FieldScope {
        Builder& b;
        FieldScope(Builder& b_, std::string f) : b(b_) { b.field_.push_back(std::move(f)); }
        ~FieldScope() { b.field_.pop_back(); }
    };

    // Joins the names with dots, except before an index: "components", "[0]", "points", "[2]"
    // become "components[0].points[2]". The override takes precedence while references resolve,
    // because the names on the stack then belong to a different place.
    std::string FieldName() const {
        if (!fieldOverride_.empty()) return fieldOverride_;
        std::string s;
        for (auto& f : field_) s += (s.empty() || f[0] == '[') ? f : "." + f;
        return s;
    }

    void ResolveFrom(size_t first) {
        // Stops at the first failure. `p` refers into pending_, so an action run from here must
        // not defer another reference: the vector could grow and move its entries.
        for (size_t i = first; i < pending_.size() && !failed_; ++i) {
            Pending& p = pending_[i];
            Frame* saved = frame_;
            // Fail reads the frame, object path and field from the builder, so they are set to
            // what was recorded with the reference; otherwise the error would name the object
            // built last.
            frame_ = p.frame;
            objectPath_ = p.objectPath;
            fieldOverride_ = p.field;
            // The result of apply is not needed, since an action that fails does so through Fail,
            // and failed_ ends the loop.
            if (GameObject* target = Resolve(p.path, *p.frame))
                p.apply(target);
            else
                Fail("reference \"" + p.path + "\" does not resolve");
            fieldOverride_.clear();
            frame_ = saved;
        }
        // Drops these entries after success and failure alike, because their frame pointers are
        // about to become invalid. Entries before `first` belong to outer files and stay.
        pending_.resize(first);
    }

    // A missing member leaves the transform as it is: the default for a new object, the template's
    // own value for a nested one. So a node can move a template instance without repeating its
    // rotation and scale. A rotation is read as three Euler angles.
    bool ReadTransform(const Json& node, GameObject* go) {
        Vec3 v;
        if (node.contains("position")) {
            FieldScope f(*this, "position");
            if (!FieldCodec<Vec3>::Read(node["position"], v, *this, {})) return false;
            go->transform()->SetLocalPosition(v);
        }
        if (node.contains("rotation")) {
            FieldScope f(*this, "rotation");
            if (!FieldCodec<Vec3>::Read(node["rotation"], v, *this, {})) return false;
            go->transform()->SetLocalEulerAngles(v);
        }
        if (node.contains("scale")) {
            FieldScope f(*this, "scale");
            if (!FieldCodec<Vec3>::Read(node["scale"], v, *this, {})) return false;
            go->transform()->SetLocalScale(v);
        }
        return true;
    }

    bool ReadFields(Component& c, const ComponentTypeInfo& info, const Json& entry) {
        for (auto& [key, value] : entry.items()) {
            if (key == "type") continue;
            FieldScope f(*this, key);
            if (key == "enabled") {
                if (!value.is_boolean()) return Fail("expected true or false");
                // "enabled" is handled before the registered fields, so it works for every
                // Behaviour without being declared. On other components the value must still be a
                // boolean but has no effect.
                if (auto* b = KindCast<Behaviour>(&c)) b->SetEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* fi = info.FindField(key);
            // An unknown key fails the build instead of being skipped, so a misspelt field name is
            // noticed.
            if (!fi) return Fail("unknown field of " + info.name);
            if (!fi->read(c, value, *this)) return false;
        }
        return true;
    }

    // components[]: new components, or patches of a nested root's components.
    bool ReadComponents(const Json& node, GameObject* go, bool patch) {
        if (!node.contains("components")) return true;
        FieldScope scope(*this, "components");
        const Json& list = node["components"];
        if (!list.is_array()) return Fail("expected an array");
        for (size_t i = 0; i < list.size(); ++i) {
            FieldScope index(*this, "[" + std::to_string(i) + "]");
            const Json& entry = list[i];
            if (!entry.is_object()) return Fail("expected an object with a \"type\"");
            // A missing, non-string or empty "type" all become "", and get one message, while a
            // name that is not registered gets another.
            std::string type =
                entry.contains("type") && entry["type"].is_string() ? entry["type"].get<std::string>() : "";
            const ComponentTypeInfo* info = type.empty() ? nullptr : ComponentRegistry::Find(type);
            if (!info) {
                FieldScope t(*this, "type");
                return Fail(type.empty() ? "expected a component type name"
                                         : "unknown component type \"" + type + "\"");
            }
            Component* c = nullptr;
            // On a nested template an entry changes the first live component of that exact type
            // name and cannot add a new one. Two entries of the same type therefore both patch the
            // first component, whereas on a plain object they attach two.
            if (patch) {
                for (auto& existing : go->components())
                    if (existing->IsAlive() && type == existing->TypeName()) {
                        c = existing.get();
                        break;
                    }
                if (!c) {
                    FieldScope t(*this, "type");
                    return Fail("the nested template's root has no " + type + " component to patch");
                }
            } else {
                c = go->AttachComponent(info->create());
            }
            if (!ReadFields(*c, *info, entry)) return false;
        }
        return true;
    }

    bool ReadChildren(const Json& node, GameObject* go, const std::string& path) {
        if (!node.contains("children")) return true;
        const Json& list = node["children"];
        if (!list.is_array()) {
            FieldScope f(*this, "children");
            return Fail("expected an array");
        }
        for (size_t i = 0; i < list.size(); ++i) {
            if (!BuildObject(list[i], go->transform(), path, false)) return false;
            // Building the child left objectPath_ at the child's path, so it is set back before
            // the next sibling or a later error of this object.
            objectPath_ = path;
        }
        return true;
    }

    // Counts the nesting and the objects across every file of the build, so
    // templates that include templates are bounded as one file is.
    GameObject* BuildObject(const Json& node, Transform* parent, const std::string& parentPath,
                            bool outermost) {
        // An object that includes a template passes here twice, once as the including node and
        // once as the template file's root. Including a template of three objects thus uses four
        // of the object budget and one level more than the resulting hierarchy shows.
        if (depth_ >= kMaxTotalDepth) {
            objectPath_ = parentPath;
            Fail("objects nested deeper than " + std::to_string(kMaxTotalDepth) +
                 " levels across template files");
            return nullptr;
        }
        if (++objects_ > kMaxObjects) {
            objectPath_ = parentPath;
            Fail("more than " + std::to_string(kMaxObjects) + " objects in one build");
            return nullptr;
        }
        ++depth_;
        GameObject* go = BuildOneObject(node, parent, parentPath, outermost);
        --depth_;
        return go;
    }
    GameObject* BuildOneObject(const Json& node, Transform* parent, const std::string& parentPath,
                               bool outermost);

    Scene& scene_;
    long depth_ = 0;
    long objects_ = 0;
    size_t sourceBytes_ = 0;
    Frame* frame_ = nullptr;
    std::string objectPath_;
    std::vector<std::string> field_;
    std::string fieldOverride_;
    std::vector<Pending> pending_;
    std::vector<std::string> templateStack_;
    bool failed_ = false;
};

GameObject* Builder::BuildOneObject(const Json& node, Transform* parent, const std::string& parentPath,
                                    bool outermost) {
    // Until the name is known an error can be attributed only to the parent.
    objectPath_ = parentPath;
    if (!node.is_object()) {
        Fail("expected an object");
        return nullptr;
    }
    std::string name;
    std::string path = parentPath;
    if (node.contains("name")) {
        if (!node["name"].is_string()) {
            FieldScope f(*this, "name");
            Fail("expected a string");
            return nullptr;
        }
        name = node["name"].get<std::string>();
        path = parentPath.empty() ? name : parentPath + "/" + name;
    }
    objectPath_ = path;
    // Bounded, so a hostile file cannot exhaust the stack through the recursion.
    if (std::count(path.begin(), path.end(), '/') >= kMaxDepth) {
        Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    // Checked before anything is created for this node, so a misspelt member such as "postion" is
    // an error rather than a silently ignored setting.
    for (auto& [key, value] : node.items())
        if (!kObjectMembers.count(key)) {
            FieldScope f(*this, key);
            Fail("unknown member of an object");
            return nullptr;
        }

    GameObject* go = nullptr;
    bool active = true;
    const bool nested = node.contains("template");
    if (nested) {
        std::string tpath;
        {
            FieldScope f(*this, "template");
            if (!node["template"].is_string()) {
                Fail("expected a template path");
                return nullptr;
            }
            tpath = node["template"].get<std::string>();
            // The stack holds the templates now being expanded, so a template may appear many
            // times side by side but not inside itself. The template handed to Build is not on it:
            // if A includes A, the first inclusion is expanded and the one within it is refused.
            for (auto& t : templateStack_)
                if (t == tpath) {
                    Fail("template \"" + tpath + "\" contains itself");
                    return nullptr;
                }
            // The cast relies on LoadAsset having been asked for the Template kind. Holding `tmpl`
            // until BuildTemplate returns keeps alive the JSON being walked and the path that the
            // frame points to.
            auto tmpl = std::static_pointer_cast<Template>(LoadAsset(tpath, KindKey<Template>()));
            if (!tmpl || !AddSource(tmpl->sourceBytes, [&tpath] { return Resources::FilePath(tpath); }))
                return nullptr;
            templateStack_.push_back(tpath);
            go = BuildTemplate(tmpl->json, parent, tmpl->path, outermost);
            templateStack_.pop_back();
        }
        if (!go || failed_) return nullptr;
        // The template's root has already added its own entry to `activation`. Taking that entry
        // back gives the default for this node and keeps one entry per root when it is added again
        // below. If the template says inactive, a node without "active" stays inactive, and one
        // with "active": true overrides it.
        if (outermost) {
            active = activation.back().second;
            activation.pop_back();
        } else {
            active = go->activeSelf();
        }
        // Without a name of its own the node takes the one from the template's root, and the path
        // used for errors and children follows. An empty string counts as no name here, while a
        // plain object must have one.
        if (name.empty())
            path = parentPath.empty() ? go->Name() : parentPath + "/" + go->Name();
        else
            go->SetName(name);
        objectPath_ = path;
    } else {
        if (name.empty()) {
            FieldScope f(*this, "name");
            Fail(node.contains("name") ? "must not be empty" : "missing");
            return nullptr;
        }
        go = scene_.CreateGameObject(name, parent);
        if (outermost) {
            // Inactive until complete: no Awake sees a half-built copy.
            go->SetActive(false);
            created.push_back(go);
        }
    }
    if (node.contains("active")) {
        FieldScope f(*this, "active");
        if (!node["active"].is_boolean()) {
            Fail("expected true or false");
            return nullptr;
        }
        active = node["active"].get<bool>();
    }
    // An outermost root just has its flag noted, and Finish applies it once everything is
    // complete. Objects below can take theirs at once because the root above them is inactive.
    if (outermost)
        activation.emplace_back(go, active);
    else
        go->SetActive(active);
    // Components are read before the children exist. Their references to children still work
    // because they are deferred to the end of the file.
    if (!ReadTransform(node, go)) return nullptr;
    if (!ReadComponents(node, go, nested)) return nullptr;
    if (!ReadChildren(node, go, path)) return nullptr;
    objectPath_ = path;
    return go;
}

// Destroys what a failed build made, or activates it in one creation batch.
// `keepRootInactive`: the outermost root stays inactive whatever its file says,
// and a failure is left for a later plain build to report.
bool Finish(Builder& b, bool keepRootInactive = false) {
    Engine& engine = Engine::Current();
    if (b.failed()) {
        // Destroys in reverse order of creation, so the latest root goes first. Objects that were
        // in the scene before the build are not in this list and stay.
        for (auto it = b.created.rbegin(); it != b.created.rend(); ++it) engine.DestroyImmediate(*it);
        if (!keepRootInactive) Resources::SetLastError(b.error);
        return false;
    }
    // A batch that is already open belongs to a caller, for instance when a build runs during
    // another creation, and must be left for that caller to close. All roots of a scene are
    // switched on within the same batch.
    bool open = !EngineInternal::InCreationBatch(engine);
    if (open) EngineInternal::BeginCreationBatch(engine);
    for (auto& [go, active] : b.activation) go->SetActive(active && !keepRootInactive);
    if (open) EngineInternal::EndCreationBatch(engine);
    return true;
}

// The copy goes to its parent's scene, or to the active scene when there is no parent or the
// parent has no scene.
Scene& SceneFor(Transform* parent) {
    if (parent && parent->gameObject()->scene()) return *parent->gameObject()->scene();
    return Engine::Current().activeScene();
}

}  // namespace

// [SECTION] Public entry points

namespace {
GameObject* Build(const Template& t, Transform* parent, LoadError* error, bool keepRootInactive,
                  bool* rootActive = nullptr) {
    Builder b(SceneFor(parent));
    // Needed beside Frame::File because the size check runs before any frame exists.
    const auto file = [&t] {
        return t.path.empty() ? std::string("<template made in code>") : Resources::FilePath(t.path);
    };
    GameObject* go =
        b.AddSource(t.sourceBytes, file) ? b.BuildTemplate(t.json, parent, t.path, true) : nullptr;
    // Makes sure a null result counts as a failure, so that Finish cleans up and the caller gets a
    // message.
    if (!go && !b.failed()) b.Fail("nothing was built");
    // Reports the flag that the file asked for, even when the root is kept inactive. It is written
    // after a failed build too, so the returned pointer has to be checked first.
    if (rootActive) *rootActive = !b.activation.empty() && b.activation.front().second;
    bool ok = Finish(b, keepRootInactive);
    if (error) *error = ok ? LoadError{} : b.error;
    return ok ? go : nullptr;
}
}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent, LoadError* error) {
    return Build(t, parent, error, false);
}

// Builds everything but leaves the root off. Pass the flag received in `rootActive` to Wake later
// to finish the activation as the file wanted.
GameObject* InstantiateInactive(const Template& t, Transform* parent, bool* rootActive) {
    return Build(t, parent, nullptr, true, rootActive);
}

// `root` must not be null. As in Finish, a batch is opened and closed here only if none was open.
void Wake(GameObject* root, bool active) {
    Engine& engine = Engine::Current();
    bool open = !EngineInternal::InCreationBatch(engine);
    if (open) EngineInternal::BeginCreationBatch(engine);
    root->SetActive(active);
    if (open) EngineInternal::EndCreationBatch(engine);
}

GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent, LoadError* error) {
    if (!t) {
        LoadError e{"", "", "", "Instantiate of a null template"};
        Resources::SetLastError(e);
        if (error) *error = e;
        return nullptr;
    }
    return Instantiate(*t, parent, error);
}

bool BuildScene(Scene& scene, const std::string& scenePath, LoadError* error) {
    Builder b(scene);
    std::string file = Resources::FilePath(scenePath);
    auto asset = Resources::Load<JsonAsset>(scenePath);
    if (!asset) {
        if (error) *error = *Resources::LastError();
        return false;
    }
    const Json& j = asset->json;
    // Problems with the overall shape are reported before the builder makes an object, so this
    // return has nothing to destroy.
    LoadError shape{file, "", "", ""};
    if (!j.is_object())
        shape.message = "a scene must be a JSON object";
    else if (!j.contains("objects") || !j["objects"].is_array())
        shape = {file, "", "objects", "expected an array of objects"};
    if (!shape.message.empty()) {
        Resources::SetLastError(shape);
        if (error) *error = shape;
        return false;
    }
    // The results are not checked here because the builder remembers a failure, and Finish acts on
    // it either way.
    if (b.AddSource(asset->sourceBytes, [&file] { return file; })) b.BuildSceneObjects(j["objects"], file);
    bool ok = Finish(b);
    if (error) *error = ok ? LoadError{} : b.error;
    return ok;
}

bool RegisterBuildScenes(const std::string& buildSettingsPath) {
    auto settings = Resources::Load<JsonAsset>(buildSettingsPath);
    if (!settings) return false;
    const Json& j = settings->json;
    std::string file = Resources::FilePath(buildSettingsPath);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        Resources::SetLastError({file, "", "scenes", "expected an array of scene paths"});
        return false;
    }
    const Json& scenes = j["scenes"];
    // The whole list is checked before the first scene is registered, so a wrong entry at the end
    // does not leave the engine with half of the list.
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string()) {
            Resources::SetLastError({file, "", "scenes[" + std::to_string(i) + "]", "expected a scene path"});
            return false;
        }
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        std::string path = scenes[i].get<std::string>();
        // The default name is what follows the last slash, extension included: "levels/intro.json"
        // gives "intro.json". A string "name" in the scene's JSON replaces it. A scene that fails
        // to load is still registered, under the default name.
        std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (auto scene = Resources::Load<JsonAsset>(path); scene && scene->json.is_object() &&
                                                           scene->json.contains("name") &&
                                                           scene->json["name"].is_string())
            name = scene->json["name"].get<std::string>();
        // The position in the list becomes the scene's index, so reordering the settings changes
        // the indices. The builder captures the path by value and reads the scene again each time
        // it is called.
        Engine::Current().SetSceneBuilder(
            static_cast<int>(i), name, [path](Scene& s) { BuildScene(s, path); }, path);
    }
    return true;
}

// [SECTION] Copies of live objects

namespace {

// Copies the hierarchy, transforms and bare components, but no field values. `map` records which
// copy belongs to which original, and `pairs` lists the components whose fields the caller still
// has to copy, a parent's before its children's.
GameObject* CloneTree(GameObject* original, Transform* parent, Scene& scene, bool outermost, CloneMap& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* go = scene.CreateGameObject(original->Name(), parent);
    go->SetActive(outermost ? false : original->activeSelf());
    map[original] = go;
    Transform* from = original->transform();
    go->transform()->SetLocalPosition(from->localPosition());
    go->transform()->SetLocalRotation(from->localRotation());
    go->transform()->SetLocalScale(from->localScale());
    for (auto& c : original->components()) {
        if (!c->IsAlive()) continue;
        const ComponentTypeInfo* info = ComponentRegistry::FindFor(*c);
        // An unregistered type offers no way to create or copy it. It gets no entry in `map` or
        // `pairs` either, so the field pass does not meet it.
        if (!info) {
            Log::Warning("Instantiate: {0} on {1} is not a registered component; not copied", c->TypeName(),
                         original->Name());
            continue;
        }
        Component* copy = go->AttachComponent(info->create());
        map[c.get()] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : from->children())
        if (child->gameObject()->IsAlive())
            CloneTree(child->gameObject(), go->transform(), scene, false, map, pairs);
    return go;
}

}  // namespace

GameObject* Engine::Instantiate(GameObject* original, Transform* parent) {
    if (!original || !original->IsAlive()) {
        Log::Error("Instantiate: the original object is null or destroyed");
        return nullptr;
    }
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = CloneTree(original, parent, SceneFor(parent), true, map, pairs);
    // Fields after every object exists, so references into the copy can be remapped.
    for (auto& [from, to] : pairs) {
        // Cannot be null, because CloneTree adds a pair only for a registered type.
        const ComponentTypeInfo* info = ComponentRegistry::FindFor(*from);
        for (auto& f : info->fields) f.copy(*from, *to, map);
        // The enabled state is handled apart from the registered fields, as ReadFields does for
        // JSON.
        auto* fromB = KindCast<Behaviour>(from);
        if (auto* toB = KindCast<Behaviour>(to); toB && fromB) toB->SetEnabled(fromB->enabled());
    }
    bool open = !EngineInternal::InCreationBatch(*this);
    if (open) EngineInternal::BeginCreationBatch(*this);
    // The root was created inactive, so this is where the copy comes alive. It follows the
    // original's own flag, so a copy of an inactive object stays inactive.
    root->SetActive(original->activeSelf());
    if (open) EngineInternal::EndCreationBatch(*this);
    return root;
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    return Engine::Current().Instantiate(original, parent);
}

}  // namespace sw
