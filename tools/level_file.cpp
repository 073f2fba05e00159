// Level template reader and writer; see level_file.h.
#include "tools/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

namespace sw::tools {

namespace fs = std::filesystem;

namespace {

// No shipped board reaches 10; this keeps the derived board (at most 201 x 201
// cells) and its file small.
constexpr int kMaxCell = 200;
// Far above any level or template file; a bigger one is refused before it is read.
constexpr off_t kMaxFileBytes = 16 << 20;

// The file's text, or why not: only a regular file of at most kMaxFileBytes is
// read, and the open never blocks (a FIFO, a device such as /dev/zero).
bool ReadText(const std::string& path, std::string& text, std::string& why) {
    // The checks below ask this descriptor and not the path, so the file that is examined is the
    // one that is read, even if the path is replaced in between. O_CLOEXEC keeps it from leaking
    // into child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The comma form sets the message and returns false in one statement; the readers below report
    // errors the same way.
    if (fd < 0) return why = std::strerror(errno), false;
    struct stat st {};
    // Turns true at end of file and nowhere else. The other ways out leave it false with the
    // reason in `why`, and `text` may then hold a partial read.
    bool ok = false;
    if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (st.st_size > kMaxFileBytes)
        why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    else {
        text.clear();
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal can interrupt the read before any data arrives; that is no error, so it is
            // tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                break;
            }
            if (n == 0) {
                ok = true;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
            // A file that grows while it is read is held to the same cap.
            if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
                why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

// Where a complaint points: the file, the object path ("Level3/Pickups/P") and the field.
struct Where {
    // An empty `object` means the file as a whole, or the root of a template, and Fail then leaves
    // that part out.
    std::string file;
    std::string object;
};

// Gives, for example: Levels/Small.json: object "Small/Player", field "position": message. Empty
// parts are dropped along with their labels. The tests match on this shape.
std::string Fail(const Where& w, const std::string& field, const std::string& message) {
    std::string s = w.file + ": ";
    if (!w.object.empty()) s += "object \"" + w.object + "\", ";
    if (!field.empty()) s += "field \"" + field + "\": ";
    return s + message;
}

// Demands exactly n numbers. Code that later reads v[0], v[1] or v[2] as floats relies on this
// having passed.
bool IsVec(const Json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (const Json& e : v) {
        if (!e.is_number()) return false;
    }
    return true;
}

// Needs a value that IsVec(v, 2) has accepted; nothing is checked again here.
Vec2 ToVec2(const Json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

bool IsInt32(const Json& v) {
    // Goes by how the number is stored, so 2.5 is refused and so is 2.0, as both are floats.
    if (v.is_number_integer()) {
        long long x = v.get<long long>();
        return x >= INT32_MIN && x <= INT32_MAX;
    }
    return false;
}

// Authored fields of the components the level tool understands; "type" and "enabled" are common.
const std::map<std::string, std::set<std::string>>& KnownFields() {
    // Built on the first call and kept. A key added here is accepted with any value until
    // CheckComponent gets a branch for its type; the derived LevelData fields are left that way,
    // since validate overwrites them.
    static const std::map<std::string, std::set<std::string>> known = {
        {"LevelData",
         {"obtances", "sizeBoard", "posBoard", "posRoad", "squareAdds", "player", "playerPos", "startStack"}},
        {"Obtance", {"posObtance"}},
        {"SquareAdd", {"stack", "cubes", "pos", "text"}},
    };
    return known;
}

// Checks one component entry as written in one file; false with `error` set.
bool CheckComponent(const Json& c, const Where& w, const std::string& field, std::string& error) {
    if (!c.is_object()) return error = Fail(w, field, "expected an object"), false;
    auto type = c.find("type");
    if (type == c.end() || !type->is_string())
        return error = Fail(w, field + ".type", "expected a string"), false;
    // This and the type check above apply to components of any kind, also to those whose other
    // fields are skipped below.
    if (auto e = c.find("enabled"); e != c.end() && !e->is_boolean())
        return error = Fail(w, field + ".enabled", "expected a bool"), false;
    auto known = KnownFields().find(type->get<std::string>());
    if (known == KnownFields().end()) return true;  // other components are the engine's business
    for (auto it = c.begin(); it != c.end(); ++it) {
        const std::string& key = it.key();
        const std::string f = field + "." + key;
        if (key == "type" || key == "enabled") continue;
        if (!known->second.count(key))
            return error = Fail(w, f, "unknown member of " + type->get<std::string>()), false;
        const Json& v = it.value();
        // The limit is inclusive: 200 and -200 pass, 201 does not. The shape is tested first, so
        // the loop meets numbers only.
        if (key == "posObtance" || key == "pos") {
            if (!IsVec(v, 2)) return error = Fail(w, f, "expected a Vec2 [x, y]"), false;
            // Far cells would make the derived board enormous (or the size overflow).
            for (const Json& x : v)
                if (std::fabs(x.get<double>()) > kMaxCell)
                    return error = Fail(w, f,
                                        "cell component " + x.dump() + " is outside -" +
                                            std::to_string(kMaxCell) + ".." + std::to_string(kMaxCell)),
                           false;
        } else if (key == "stack" || key == "startStack") {
            // Just the type is settled here. Whether the stack is at least 1 is judged after
            // merging, because an instance may replace the value its template gives.
            if (!IsInt32(v)) return error = Fail(w, f, "expected an integer"), false;
        } else if (key == "cubes") {
            if (!v.is_array()) return error = Fail(w, f, "expected a list of object paths"), false;
            for (const Json& e : v) {
                if (!e.is_string() && !e.is_null())
                    return error = Fail(w, f, "expected a list of object paths"), false;
            }
        } else if (key == "text") {
            if (!v.is_string() && !v.is_null()) return error = Fail(w, f, "expected an object path"), false;
        }
    }
    return true;
}

// One component of the live hierarchy: its merged fields and where each came from.
struct MergedComponent {
    // Entries are matched by type alone, so an object ends up with one merged component of each
    // type.
    std::string type;
    Json fields = Json::object();
    std::map<std::string, std::pair<Where, std::string>> origin;  // field -> (where, field path)
};

// One depth-first pass over the level and the templates it uses. It fills the markers in `level`
// and leaves the rest, such as the merged LevelData, in public fields that ParseLevel reads
// afterwards. It holds references, so the cache and the level must outlive it. A failed walk
// leaves the level partly filled.
class Walker {
public:
    Walker(TemplateCache& t, LevelFile& out) : templates(t), level(out) {}

    bool WalkRoot(const Json& root, const std::string& file, std::string& error) {
        // The root's name isn't known yet, so complaints up to this point name just the file.
        Where w{file, ""};
        if (!root.is_object()) return error = Fail(w, "", "expected a template object"), false;
        auto name = root.find("name");
        if (name == root.end() || !name->is_string())
            return error = Fail(w, "name", "expected a string"), false;
        level.rootName = name->get<std::string>();
        // "." stands for the root itself; Child drops it, so the paths of objects further down
        // start at the root's children.
        return WalkObject(root, file, level.rootName, ".", true, error);
    }

    // Visit sets these during the walk, and they are worth reading only once WalkRoot has returned
    // true.
    bool foundLevelData = false;
    bool foundPlayer = false;
    Json levelDataFields;
    std::map<std::string, std::pair<Where, std::string>> levelDataOrigin;

private:
    // Child(".", "Pickups") gives "Pickups", and from there "Pick_0_3" gives "Pickups/Pick_0_3".
    // The derived fields store paths in this form.
    static std::string Child(const std::string& ref, const std::string& name) {
        return ref == "." ? name : ref + "/" + name;
    }

    // Checks the types of the optional fields that are present, for an object in the level and for
    // a template's root alike. The later get calls and index accesses in WalkObject and Merge do
    // no checks of their own and depend on this having run first.
    bool CheckObjectBasics(const Json& o, const Where& w, std::string& error) {
        if (auto a = o.find("active"); a != o.end() && !a->is_boolean())
            return error = Fail(w, "active", "expected a bool"), false;
        for (const char* k : {"position", "rotation", "scale"}) {
            if (auto p = o.find(k); p != o.end() && !IsVec(*p, 3))
                return error = Fail(w, k, "expected a Vec3 [x, y, z]"), false;
        }
        if (auto c = o.find("components"); c != o.end() && !c->is_array())
            return error = Fail(w, "components", "expected a list"), false;
        if (auto c = o.find("children"); c != o.end() && !c->is_array())
            return error = Fail(w, "children", "expected a list"), false;
        if (auto c = o.find("components"); c != o.end()) {
            for (size_t i = 0; i < c->size(); ++i) {
                if (!CheckComponent((*c)[i], w, "components[" + std::to_string(i) + "]", error)) return false;
            }
        }
        return true;
    }

    // Lays components over those already gathered, field by field, the later one winning. A
    // pick-up's template can thus supply `cubes` while the instance sets `stack` and `pos`. A list
    // is replaced whole, not joined.
    static void Merge(std::vector<MergedComponent>& into, const Json& components, const Where& w) {
        for (size_t i = 0; i < components.size(); ++i) {
            const Json& c = components[i];
            const std::string type = c["type"].get<std::string>();
            MergedComponent* m = nullptr;
            for (MergedComponent& e : into) {
                if (e.type == type) {
                    m = &e;
                    break;
                }
            }
            if (!m) {
                into.push_back({type, Json::object(), {}});
                // Points into the vector, so it must not be used past the next push_back.
                m = &into.back();
            }
            for (auto it = c.begin(); it != c.end(); ++it) {
                m->fields[it.key()] = it.value();
                // Remembers the last writer of the field, so a complaint about a merged value can
                // name the file and entry that set it, be it template or level.
                m->origin[it.key()] = {w, "components[" + std::to_string(i) + "]." + it.key()};
            }
        }
    }

    bool WalkObject(const Json& o, const std::string& file, const std::string& objPath,
                    const std::string& ref, bool isLevelRoot, std::string& error, int depth = 0) {
        Where w{file, objPath};
        // Depth grows by one per child, plain or instance. A template that contains itself
        // therefore ends here with a message instead of recursing without end, and plain nesting
        // is held to the same cap.
        if (depth > 32) return error = Fail(w, "template", "templates nest too deep (a cycle?)"), false;
        if (!o.is_object()) return error = Fail(w, "", "expected an object"), false;
        // Has to come before anything below reads a field, including `active`.
        if (!CheckObjectBasics(o, w, error)) return false;

        const Json* nested = nullptr;
        std::string nestedFile;
        if (auto t = o.find("template"); t != o.end()) {
            if (!t->is_string()) return error = Fail(w, "template", "expected an asset path"), false;
            std::string why;
            // The pointer is used until the end of this call, while the recursion below may load
            // further templates. The cache must therefore keep its documents in place when it
            // grows.
            nested = templates.Get(t->get<std::string>(), nestedFile, why);
            if (!nested) return error = Fail(w, "template", why), false;
            Where nw{nestedFile, ""};
            if (!nested->is_object()) return error = Fail(nw, "", "expected a template object"), false;
            if (!CheckObjectBasics(*nested, nw, error)) return false;
            // Keeps the merge to two layers, template and instance. Children of a template may
            // still be instances themselves.
            if (auto c = nested->find("template"); c != nested->end())
                return error = Fail(nw, "template", "a template root cannot itself be an instance"), false;
        } else if (auto n = o.find("name"); n == o.end() || !n->is_string()) {
            // An instance may go without a name, while an object written out in full needs one.
            return error = Fail(w, "name", "expected a string"), false;
        }

        // The instance's word beats the template's, and an object with neither is active.
        bool active = true;
        if (nested && nested->contains("active")) active = (*nested)["active"].get<bool>();
        if (o.contains("active")) active = o["active"].get<bool>();
        // This comes after the checks above, so an inactive object's own fields and its template
        // must still be sound, while its children are not looked at.
        if (!active) return true;  // inactive objects and all below them are not part of the level

        // A position in the instance replaces the template's, it isn't added to it. Nor are the
        // offsets of parent objects added: this is the object's local position.
        Json position = Json::array({0, 0, 0});
        if (nested && nested->contains("position")) position = (*nested)["position"];
        if (o.contains("position")) position = o["position"];

        std::vector<MergedComponent> comps;
        if (nested && nested->contains("components"))
            Merge(comps, (*nested)["components"], Where{nestedFile, ""});
        // Marks the end of what the template brought. The instance's entries are tested against
        // that part before they are merged, because Merge would simply append an unknown type.
        size_t fromTemplate = comps.size();
        if (o.contains("components")) {
            const Json& patch = o["components"];
            if (nested) {
                for (size_t i = 0; i < patch.size(); ++i) {
                    // The instance may change components but not add new kinds. An Obtance entry
                    // on an instance of a pick-up template is refused here.
                    const std::string type = patch[i]["type"].get<std::string>();
                    bool there = false;
                    for (size_t k = 0; k < fromTemplate; ++k) there = there || comps[k].type == type;
                    if (!there)
                        return error = Fail(w, "components[" + std::to_string(i) + "].type",
                                            "template " + o["template"].get<std::string>() + " has no " +
                                                type + " component to patch"),
                               false;
                }
            }
            Merge(comps, patch, w);
        }

        // Visiting waits until both layers are merged, so required fields may come from either
        // one.
        for (MergedComponent& c : comps) {
            if (!Visit(c, w, ref, position, isLevelRoot, error)) return false;
        }

        // The template's children go before the instance's own. That order decides the order of
        // the markers, and so of the derived lists, and which Player counts as the first.
        if (nested && nested->contains("children")) {
            const Json& kids = (*nested)["children"];
            for (size_t i = 0; i < kids.size(); ++i) {
                std::string name =
                    kids[i].is_object() && kids[i].contains("name") && kids[i]["name"].is_string()
                        ? kids[i]["name"].get<std::string>()
                        : "children[" + std::to_string(i) + "]";
                // The template's file is passed on, so complaints name the file to edit, while the
                // object path remains the one within the level.
                if (!WalkObject(kids[i], nestedFile, objPath + "/" + name, Child(ref, name), false, error,
                                depth + 1))
                    return false;
            }
        }
        // As above, but these children are written in the same file as the object itself.
        if (o.contains("children")) {
            const Json& kids = o["children"];
            for (size_t i = 0; i < kids.size(); ++i) {
                std::string name =
                    kids[i].is_object() && kids[i].contains("name") && kids[i]["name"].is_string()
                        ? kids[i]["name"].get<std::string>()
                        : "children[" + std::to_string(i) + "]";
                if (!WalkObject(kids[i], file, objPath + "/" + name, Child(ref, name), false, error,
                                depth + 1))
                    return false;
            }
        }
        return true;
    }

    bool Visit(MergedComponent& c, const Where& w, const std::string& ref, const Json& position,
               bool isLevelRoot, std::string& error) {
        // Where a field was last written, or this object with the bare key if nobody wrote it.
        auto originOf = [&](const std::string& key) {
            return c.origin.count(key) ? c.origin[key] : std::make_pair(w, key);
        };
        if (c.type == "LevelData") {
            // A LevelData further down would replace the root's silently, so it is refused
            // wherever else it turns up.
            if (!isLevelRoot)
                return error = Fail(w, "components", "LevelData belongs on the level's root"), false;
            foundLevelData = true;
            // Copied, because the merged components are gone as soon as WalkObject returns.
            levelDataFields = c.fields;
            levelDataOrigin = c.origin;
        } else if (c.type == "Obtance") {
            if (!c.fields.contains("posObtance"))
                return error = Fail(w, "components", "Obtance without posObtance"), false;
            // Kept twice: as floats for deriving the board, and as the authored JSON, so posBoard
            // gets the numbers back just as they were written.
            level.obstacles.push_back({ref, ToVec2(c.fields["posObtance"]), c.fields["posObtance"]});
        } else if (c.type == "SquareAdd") {
            if (!c.fields.contains("stack"))
                return error = Fail(w, "components", "SquareAdd without stack"), false;
            if (!c.fields.contains("pos"))
                return error = Fail(w, "components", "SquareAdd without pos"), false;
            PickupMarker p;
            p.path = ref;
            p.pos = ToVec2(c.fields["pos"]);
            p.stack = c.fields["stack"].get<int>();
            p.cubeCount = c.fields.contains("cubes") ? static_cast<int>(c.fields["cubes"].size()) : 0;
            // Tested on the merged value, and the blame goes to whichever file set it.
            if (p.stack < 1) {
                auto [ow, of] = originOf("stack");
                return error =
                           Fail(ow, of, "a pick-up gives at least 1 cube, not " + std::to_string(p.stack)),
                       false;
            }
            // Spare cube models are fine, too few are not: a stack of 11 fails against 10 models,
            // a stack of 10 passes.
            if (p.cubeCount < p.stack) {
                auto [ow, of] = originOf("stack");
                return error = Fail(ow, of,
                                    "stack " + std::to_string(p.stack) +
                                        " needs as many cube models, the pick-up has " +
                                        std::to_string(p.cubeCount)),
                       false;
            }
            // Pushed together with the pick-up, since ParseLevel looks both up by the same index.
            // Adding one without the other would blame the wrong object.
            pickupFields.push_back(originOf("pos"));
            level.pickups.push_back(p);
        } else if (c.type == "Player") {
            // The first Player met in the walk is the avatar; later ones are passed over without
            // an error.
            if (!foundPlayer) {
                foundPlayer = true;
                level.playerPath = ref;
                level.playerLocal =
                    Vec3(position[0].get<float>(), position[1].get<float>(), position[2].get<float>());
                // The board lies in the x-z plane, so a cell's second number is the position's
                // third: [1, 0, 1] stands on cell (1, 1).
                level.rawPlayerPos = Json::array({position[0], position[2]});
                playerWhere = w;
            }
        }
        return true;
    }

    TemplateCache& templates;
    LevelFile& level;

public:
    std::vector<std::pair<Where, std::string>> pickupFields;  // where each pick-up's pos was written
    Where playerWhere;
};

}  // namespace

const Json* TemplateCache::Get(const std::string& assetPath, std::string& fileOut, std::string& error) {
    // Keyed by the path as written in the file. Successes alone are stored, so a template that
    // failed is read again when it is next asked for.
    auto it = loaded.find(assetPath);
    if (it != loaded.end()) {
        fileOut = it->second.first;
        return &it->second.second;
    }
    std::string file = (fs::path(root) / (assetPath + ".json")).string();
    // Set before the checks, so the caller has the file's name on failure too.
    fileOut = file;
    // Must come before the read: joining an absolute path drops the root, and ".." climbs out of
    // it.
    if (!StaysUnderRoot(assetPath)) {
        error = "template " + assetPath + " leaves the asset root (absolute, or with \"..\")";
        return nullptr;
    }
    std::string text, why;
    if (!ReadText(file, text, why)) {
        // ReadText hands back a message and no error number, so a missing file is recognised by
        // comparing the text for ENOENT.
        error = why == std::strerror(ENOENT)
                    ? "template " + assetPath + " not found (" + file + ")"
                    : "template " + assetPath + " cannot be read: " + why + " (" + file + ")";
        return nullptr;
    }
    // Measured on the text, so overly deep input is turned away before the parser sees it.
    if (std::string deep = JsonNestingProblem(text); !deep.empty()) {
        error = "template " + assetPath + ": " + deep + " (" + file + ")";
        return nullptr;
    }
    // With exceptions switched off, bad JSON comes back as a discarded value, which is tested
    // next.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "template " + assetPath + " is not valid JSON (" + file + ")";
        return nullptr;
    }
    auto& slot = loaded[assetPath];
    slot = {file, std::move(j)};
    return &slot.second;
}

std::vector<rules::PickupCell> LevelFile::PickupCells() const {
    std::vector<rules::PickupCell> out;
    for (const PickupMarker& p : pickups) out.push_back({p.pos, p.stack});
    return out;
}

// Needs a level that ParseLevel has accepted, as the layout and startStack are filled in there.
rules::BoardState LevelFile::Spawn() const {
    return rules::SpawnState(layout.posRoad, PickupCells(), layout.playerPos, startStack);
}

namespace {
Json CellJson(Vec2 c) {
    auto num = [](float v) -> Json {
        // Whole numbers are written as integers, so a cell reads [0,3] and not [0.0,3.0], while
        // 2.5 stays a fraction. The size limit keeps the cast within range.
        if (std::floor(v) == v && std::fabs(v) < 1e9f) return static_cast<long long>(v);
        return static_cast<double>(v);
    };
    return Json::array({num(c.x), num(c.y)});
}
}  // namespace

// Collects what validate writes into LevelData. The lists keep the order of the walk, and
// posBoard[i] is the cell of obtances[i].
Json LevelFile::DerivedFields() const {
    Json d = Json::object();
    Json obt = Json::array(), posBoard = Json::array(), posRoad = Json::array(), adds = Json::array();
    for (const ObstacleMarker& o : obstacles) {
        obt.push_back(o.path);
        posBoard.push_back(o.rawCell);
    }
    for (Vec2 c : layout.posRoad) posRoad.push_back(CellJson(c));
    for (const PickupMarker& p : pickups) adds.push_back(p.path);
    d["obtances"] = obt;
    d["sizeBoard"] = CellJson(layout.sizeBoard);
    d["posBoard"] = posBoard;
    d["posRoad"] = posRoad;
    d["squareAdds"] = adds;
    d["player"] = playerPath;
    // The authored numbers again, not the cell the layout worked out.
    d["playerPos"] = rawPlayerPos;
    return d;
}

namespace {
// Looks at the document's own root components and not into templates. The pointer leads into
// `doc`, and it is null when no such entry is listed there.
Json* LevelDataComponent(Json& doc) {
    if (!doc.contains("components")) return nullptr;
    for (Json& c : doc["components"]) {
        if (c.is_object() && c.value("type", "") == "LevelData") return &c;
    }
    return nullptr;
}
}  // namespace

bool LevelFile::DerivedFieldsCurrent() const {
    // The lookup hands out a pointer for writing, so this const method works on a copy.
    Json copy = doc;
    Json* ld = LevelDataComponent(copy);
    if (!ld) return false;
    Json d = DerivedFields();
    for (auto it = d.begin(); it != d.end(); ++it) {
        // Compares values and not text, so a file that is merely laid out differently still counts
        // as current. A field that is absent does not.
        if (!ld->contains(it.key()) || (*ld)[it.key()] != it.value()) return false;
    }
    return true;
}

void ApplyDerivedFields(LevelFile& level) {
    Json* ld = LevelDataComponent(level.doc);
    if (!ld) return;
    Json d = level.DerivedFields();
    // Assigning to a key that exists leaves it in its place, and authored fields such as
    // startStack aren't touched.
    for (auto it = d.begin(); it != d.end(); ++it) (*ld)[it.key()] = it.value();
}

namespace {

// Items by the unit square their cell lies in. Two cells that are the same
// cell lie in the same square or in neighbouring ones, so a lookup checks nine.
class CellIndex {
public:
    void Add(Vec2 c, size_t item) { squares_[Key(Square(c.x), Square(c.y))].push_back(item); }
    // The first item at cell c (by SameCell), or -1; `cellOf` gives an item's cell.
    template <class CellOf>
    long Find(Vec2 c, CellOf cellOf) const {
        // Squares are visited in a fixed order that has nothing to do with the items', so the
        // smallest index is tracked to make the result the first one added.
        long best = -1;
        const long long sx = Square(c.x), sy = Square(c.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = squares_.find(Key(sx + dx, sy + dy));
                if (it == squares_.end()) continue;
                for (size_t item : it->second)
                    if (rules::SameCell(cellOf(item), c) && (best < 0 || static_cast<long>(item) < best))
                        best = static_cast<long>(item);
            }
        return best;
    }

private:
    // Floor and not a plain cast, which rounds towards zero: -0.5 belongs to square -1, but a cast
    // would put it into square 0 with 0.5.
    static long long Square(float v) { return static_cast<long long>(std::floor(v)); }
    // x goes into the upper 32 bits and y into the lower. The mask stops a negative y from
    // spilling its sign bits over x: -1 becomes 0xffffffff.
    static long long Key(long long x, long long y) { return (x << 32) ^ (y & 0xffffffffLL); }
    std::unordered_map<long long, std::vector<size_t>> squares_;
};

}  // namespace

bool ParseLevel(const std::string& text, const std::string& fileLabel, TemplateCache& templates,
                LevelFile& out, std::string& error) {
    // Starts from an empty level, so nothing of an earlier parse survives. On failure `out` holds
    // whatever was read up to the error.
    out = LevelFile{};
    out.file = fileLabel;
    if (std::string deep = JsonNestingProblem(text); !deep.empty())
        return error = fileLabel + ": " + deep, false;
    out.doc = Json::parse(text, nullptr, false);
    if (out.doc.is_discarded()) return error = fileLabel + ": not valid JSON", false;
    Walker walker(templates, out);
    // Fills the markers and checks each field by itself. What concerns the level as a whole, such
    // as missing parts and cells that clash, is checked from here on.
    if (!walker.WalkRoot(out.doc, fileLabel, error)) return false;
    Where root{fileLabel, out.rootName};
    if (!walker.foundLevelData)
        return error = Fail(root, "components", "no LevelData component on the root"), false;
    if (!walker.levelDataFields.contains("startStack"))
        return error = Fail(root, "LevelData.startStack", "missing (the cubes the avatar starts with)"),
               false;
    // The integer type was checked in CheckComponent, which leaves the lower bound to test.
    out.startStack = walker.levelDataFields["startStack"].get<int>();
    if (out.startStack < 1) {
        // The value may have come from a template, so the complaint goes to its recorded origin
        // and not to the root as such.
        auto [w, f] = walker.levelDataOrigin["startStack"];
        return error = Fail(w, f,
                            "the avatar starts with at least 1 cube, not " + std::to_string(out.startStack)),
               false;
    }
    if (!walker.foundPlayer)
        return error = Fail(root, "children",
                            "no avatar (an instance of Templates/Player) in the active hierarchy"),
               false;

    std::vector<Vec2> obstacleCells, pickupCells;
    for (const ObstacleMarker& o : out.obstacles) obstacleCells.push_back(o.cell);
    for (const PickupMarker& p : out.pickups) pickupCells.push_back(p.pos);
    // The board isn't read from the file: it is worked out from the obstacles, the pick-ups and
    // the avatar's position. Stale derived fields in the document therefore have no influence
    // here.
    out.layout = rules::DeriveBoard(obstacleCells, pickupCells, out.playerLocal);

    // Indexed by cell: a level of many pick-ups would otherwise take seconds to check.
    CellIndex road;
    for (size_t i = 0; i < out.layout.posRoad.size(); ++i) road.Add(out.layout.posRoad[i], i);
    // Goes through SameCell, so a cell needs to match a road cell under that rule and not bit for
    // bit.
    auto walkable = [&](Vec2 c) {
        return road.Find(c, [&](size_t i) { return out.layout.posRoad[i]; }) >= 0;
    };
    CellIndex seenPickups;
    auto cellText = [](Vec2 c) {
        std::ostringstream s;
        s << "(" << c.x << ", " << c.y << ")";
        return s.str();
    };
    for (size_t i = 0; i < out.pickups.size(); ++i) {
        const PickupMarker& p = out.pickups[i];
        // Same index as the pick-up, as Visit pushes both together.
        auto [w, f] = walker.pickupFields[i];
        if (!walkable(p.pos))
            return error = Fail(w, f,
                                "pick-up at " + cellText(p.pos) + " is off the board (not a walkable cell)"),
                   false;
        // The index holds just the pick-ups before this one, so a match is a real duplicate and
        // the message can name the earlier one.
        const long k = seenPickups.Find(p.pos, [&](size_t j) { return out.pickups[j].pos; });
        if (k >= 0)
            return error = Fail(w, f,
                                "a second pick-up on cell " + cellText(p.pos) +
                                    " (first: " + out.pickups[static_cast<size_t>(k)].path + ")"),
                   false;
        // Added after the lookup; the other way round, each pick-up would find itself.
        seenPickups.Add(p.pos, i);
    }
    if (!walkable(out.layout.playerPos))
        return error =
                   Fail(walker.playerWhere, "position",
                        "the avatar's starting cell " + cellText(out.layout.playerPos) + " is not walkable"),
               false;
    return true;
}

bool ReadLevelFile(const std::string& path, TemplateCache& templates, LevelFile& out, std::string& error) {
    std::string text, why;
    // The path doubles as the label in messages, for read errors and for everything ParseLevel
    // complains about.
    if (!ReadText(path, text, why)) return error = path + ": cannot read the file: " + why, false;
    return ParseLevel(text, path, templates, out, error);
}

namespace {

std::string Scalar(const Json& v) {
    return v.dump();
}

// One node on one line.
std::string Inline(const Json& v) {
    // Writes, for example, {"name": "Player", "position": [0, 0, 1]}. Format measures this text to
    // decide whether a node fits on its line.
    if (v.is_object()) {
        if (v.empty()) return "{}";
        std::string s = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) s += ", ";
            first = false;
            // Dumping the key as JSON adds the quotes and escapes it.
            s += Json(it.key()).dump() + ": " + Inline(it.value());
        }
        return s + "}";
    }
    if (v.is_array()) {
        if (v.empty()) return "[]";
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + Inline(v[i]);
        return s + "]";
    }
    return Scalar(v);
}

// [[0,0],[0,1]] passes; a list with an object in it, or with lists nested a level deeper, does not
// and gets one element per line.
bool Flat(const Json& v) {  // a list of scalars or of small scalar lists (cells)
    if (!v.is_array()) return false;
    for (const Json& e : v) {
        if (e.is_object()) return false;
        if (e.is_array()) {
            for (const Json& x : e) {
                if (x.is_structured()) return false;
            }
        }
    }
    return true;
}

constexpr size_t kWidth = 120;

// `indent` is the column where the node's line starts and `used` is what its key already takes on
// that line. The first line gets no padding, because the caller has written it.
void Format(const Json& v, size_t indent, size_t used, std::string& out) {
    std::string one = Inline(v);
    // At indent 4 after "posRoad": with its space, 15 columns are gone, so up to 105 characters
    // stay on the line. The caller's comma isn't counted. Scalars are never broken, however long.
    if (!v.is_structured() || indent + used + one.size() <= kWidth) {
        out += one;
        return;
    }
    const std::string pad(indent + 2, ' ');
    if (v.is_array() && Flat(v)) {
        // Wrapped like prose, so long cell lists stay readable.
        out += "[\n" + pad;
        size_t col = pad.size();
        for (size_t i = 0; i < v.size(); ++i) {
            std::string e = Inline(v[i]) + (i + 1 < v.size() ? "," : "");
            // The extra 1 is the space before the element. The first element of a line is placed
            // without a test; otherwise one wider than the line would keep wrapping.
            if (col > pad.size() && col + 1 + e.size() > kWidth) {
                out += "\n" + pad;
                col = pad.size();
            } else if (col > pad.size()) {
                out += " ";
                ++col;
            }
            out += e;
            col += e.size();
        }
        out += "\n" + std::string(indent, ' ') + "]";
        return;
    }
    out += v.is_array() ? "[\n" : "{\n";
    // Counts finished entries, so the last one gets no comma, which JSON doesn't allow there.
    size_t i = 0;
    if (v.is_array()) {
        for (const Json& e : v) {
            out += pad;
            Format(e, indent + 2, 0, out);
            out += (++i < v.size() ? ",\n" : "\n");
        }
    } else {
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::string key = Json(it.key()).dump() + ": ";
            out += pad + key;
            // The key's length is passed on, since the value starts after it on the same line.
            Format(it.value(), indent + 2, key.size(), out);
            out += (++i < v.size() ? ",\n" : "\n");
        }
    }
    out += std::string(indent, ' ') + (v.is_array() ? "]" : "}");
}

}  // namespace

std::string FormatJson(const Json& value) {
    std::string out;
    Format(value, 0, 0, out);
    // Ends the text with a newline, which Format itself never adds after the outermost value.
    return out + "\n";
}

bool ValidateLevelFile(const std::string& path, TemplateCache& templates, std::string& error) {
    LevelFile level;
    // A refused level returns before anything is written, so the file stays as it was.
    if (!ReadLevelFile(path, templates, level, error)) return false;
    ApplyDerivedFields(level);
    // The whole document is written, not just LevelData: authored values are carried over from the
    // parse and the layout becomes FormatJson's.
    return WriteFileAtomic(path, FormatJson(level.doc), error);
}

std::string AssetRootOf(const std::string& levelPath) {
    // Made absolute and normalised first, so a bare file name has parents to climb and "." or ".."
    // doesn't count as a directory.
    fs::path p = fs::absolute(fs::path(levelPath)).lexically_normal();
    // Two steps up, the file and then its directory: assets/Levels/Small.json gives the path of
    // assets.
    fs::path root = p.parent_path().parent_path();
    return root.string();
}

}  // namespace sw::tools
