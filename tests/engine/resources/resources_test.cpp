// The loader's errors: each names the file, the object path and the field,
// and a failed instantiation leaves nothing in the scene. Also plain records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/engine/resources/probe.h"

namespace fs = std::filesystem;
using namespace sw;
using sw::test::Probe;

namespace {

// Writes small JSON assets into a temporary folder of this process, loads and instantiates them
// through Resources, and compares the error that comes back with the expected file, object path,
// field and message. SetUp lays down the shared assets, registers the component types and points
// the asset root at the folder; the tests then add their own files with Put. An error shows up in
// two places: Resources::LastError() holds the latest one, and a log listener gathers the error
// lines in `errors`. The record test at the end needs no fixture and reads and writes a plain
// struct as JSON text.
class LoaderErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("stackway_res_" + std::to_string(::getpid()));
        // A run that ended before TearDown may have left a folder under the same process id; a
        // stale file there could satisfy a load that must fail.
        fs::remove_all(root);
        fs::create_directories(root / "Materials");
        fs::create_directories(root / "Templates");
        // Five hex digits do not make a colour. The material's own error must then surface in the
        // message of the field that names it.
        Put("Materials/Bad", R"({"color": "#12345"})");
        // The mistake (a boolean where an integer belongs) sits one file down, so its error must
        // name Inner and not the template that includes it.
        Put("Templates/Inner",
            R"({"name": "Inner", "children": [{"name": "Deep", "components": [{"type": "Probe", "count": true}]}]})");
        Put("Templates/Plain", R"({"name": "Plain"})");
        Put("Templates/Loop", R"({"name": "Loop", "children": [{"template": "Templates/Loop"}]})");
        Log::SetStderr(false);
        // The listener still receives lines while stderr is off. It keeps errors only, so warnings
        // and notes do not upset the counts.
        sink = Log::onLine().Connect([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors.push_back(m);
        });
        RegisterEngineTypes();
        Probe::Register();
        Resources::SetRoot(root.string());
    }
    void TearDown() override {
        // Members die in reverse order of declaration, so `errors` would go before `sink`. Cutting
        // the connection here keeps a late log line from reaching a destroyed vector.
        sink.Reset();
        Log::SetStderr(true);
        fs::remove_all(root);
    }
    // Takes the asset path without its extension, as Load does. The folder must exist already; an
    // earlier file of that name is overwritten, and the temporary stream closes with the
    // statement, so the text is on disk before the next load.
    void Put(const std::string& asset, const std::string& text) {
        std::ofstream(root / (asset + ".json"), std::ios::binary) << text;
    }

    fs::path root;
    ScopedConnection sink;
    std::vector<std::string> errors;
    Engine engine;
};

// A template wrapping one child "A/B" whose Probe carries the case's members.
std::string WithProbe(const std::string& members) {
    // Row has no components: the reference cases need an object that is found but holds no Probe.
    // `members` is pasted in as raw JSON after the type, so its fields are reported under
    // components[0].
    return R"({"name": "A", "children": [{"name": "Row"}, {"name": "B", "components": [{"type": "Probe", )" +
           members + "}]}]}";
}

TEST_F(LoaderErrorTest, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::string file;  // relative to the root; empty: the case's own file
        std::string objectPath, field, message;
    };
    // Seventy objects each inside the last: refused at the 65th level, not by a stack overflow.
    std::string deep = R"({"name": "A")", deepPath = "A";
    // Opens 70 children below the root, 71 objects in all; the next loop closes them so that the
    // text is well-formed and only its depth is wrong.
    for (int i = 0; i < 70; ++i) deep += R"(, "children": [{"name": "A")";
    for (int i = 0; i < 70; ++i) deep += "}]";
    deep += "}";
    // The root's name and 64 more make 65, so the expected path ends at the first object past the
    // limit.
    for (int i = 0; i < 64; ++i) deepPath += "/A";
    const Case cases[] = {
        {"objects nested too deep", deep, "", deepPath, "", "nested deeper than 64 levels"},
        {"malformed JSON", "{\"name\": \"A\",\n \"children\": [\n  {\"name\": }\n ]\n}", "", "", "",
         "malformed JSON at line 3, column 12"},
        {"missing name", R"({"children": []})", "", "", "name", "missing"},
        {"unknown object member", R"({"name": "A", "childs": []})", "", "A", "childs", "unknown member"},
        {"unknown component type", R"({"name": "A", "components": [{"type": "Nope"}]})", "", "A",
         "components[0].type", "unknown component type \"Nope\""},
        {"unknown field", WithProbe(R"("speeed": 2)"), "", "A/B", "components[0].speeed",
         "unknown field of Probe"},
        {"wrong type", WithProbe(R"("count": "three")"), "", "A/B", "components[0].count",
         "expected an integer"},
        {"wrong vector size", WithProbe(R"("offset": [1, 2])"), "", "A/B", "components[0].offset",
         "expected [x, y, z]"},
        {"wrong list element", WithProbe(R"("list": ["Row", 3])"), "", "A/B", "components[0].list[1]",
         "expected an object path"},
        {"missing asset", WithProbe(R"("material": "Materials/Nope")"), "", "A/B", "components[0].material",
         "cannot load asset \"Materials/Nope\""},
        {"bad asset", WithProbe(R"("material": "Materials/Bad")"), "", "A/B", "components[0].material",
         "Materials/Bad.json: field \"color\""},
        {"unresolved reference", WithProbe(R"("other": "Row/Missing")"), "", "A/B", "components[0].other",
         "reference \"Row/Missing\" does not resolve"},
        {"unresolved list reference", WithProbe(R"("list": ["Row", "Nowhere"])"), "", "A/B",
         "components[0].list[1]", "does not resolve"},
        {"reference without the component", WithProbe(R"("peer": "Row")"), "", "A/B", "components[0].peer",
         "object \"Row\" has no Probe component"},
        {"method not registered", WithProbe(R"("action": {"target": "B", "method": "Nope"})"), "", "A/B",
         "components[0].action", "registered method \"Nope\""},
        {"missing nested template",
         R"({"name": "A", "children": [{"template": "Templates/Nope", "name": "N"}]})", "", "A/N", "template",
         "cannot load asset \"Templates/Nope\""},
        {"error inside a nested template", R"({"name": "A", "children": [{"template": "Templates/Inner"}]})",
         "Templates/Inner", "Inner/Deep", "components[0].count", "expected an integer"},
        {"patch of a missing component",
         R"({"name": "A", "children": [{"template": "Templates/Plain", "components": [{"type": "Probe", "count": 1}]}]})",
         "", "A/Plain", "components[0].type", "has no Probe component to patch"},
        {"template containing itself",
         R"({"name": "A", "children": [{"template": "Templates/Loop", "name": "L"}]})", "Templates/Loop",
         "Loop", "template", "contains itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("Case", c.text);
        // Each case reuses the asset name "Case"; a cached template from the case before would
        // hide the new text.
        Resources::ClearCache();
        errors.clear();
        size_t before = engine.activeScene().objects().size();

        auto t = Resources::Load<Template>("Case");
        // Some cases fail in Load already, as malformed JSON does, and others only while objects
        // are built. Both must end with a null object and the same kind of last error.
        GameObject* go = t ? Instantiate(t) : nullptr;
        EXPECT_EQ(go, nullptr);
        const LoadError* e = Resources::LastError();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->file, (root / ((c.file.empty() ? std::string("Case") : c.file) + ".json")).string());
        EXPECT_EQ(e->objectPath, c.objectPath);
        EXPECT_EQ(e->field, c.field);
        EXPECT_NE(e->message.find(c.message), std::string::npos) << e->message;
        ASSERT_FALSE(errors.empty());
        // The last line logged must be the stored error word for word. The check for an empty list
        // comes first because back() needs an element.
        EXPECT_EQ(errors.back(), e->ToString());
        // Nothing half-built stays behind.
        EXPECT_EQ(engine.activeScene().objects().size(), before);
    }
}

// Read ahead of need: a failure says nothing (the Load that needs the asset
// does), and a success is what the later Load returns, file gone or not.
TEST_F(LoaderErrorTest, APreloadIsQuietAndItsAssetIsTheLoadedOne) {
    Put("Templates/Broken", R"({"name": )");
    // A real failure first, so that there is a last error and one logged line for the preloads to
    // leave untouched.
    ASSERT_FALSE(Resources::Load<Template>("Templates/Missing"));
    ASSERT_EQ(errors.size(), 1u);
    // Three ways to fail: no such file, text that does not parse, and a path that leaves the root.
    for (const char* path : {"Templates/Missing", "Templates/Broken", "../Outside"})
        EXPECT_FALSE(Resources::Preload<Template>(path)) << path;
    EXPECT_EQ(errors.size(), 1u) << errors.back();
    ASSERT_TRUE(Resources::LastError());
    EXPECT_NE(Resources::LastError()->file.find("Missing"), std::string::npos)
        << "a preload keeps the last error";

    // The quiet failure must not silence this one: the Load reports the broken file as if it had
    // not been tried before.
    EXPECT_FALSE(Resources::Load<Template>("Templates/Broken"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors.back().find("malformed JSON"), std::string::npos) << errors.back();

    ASSERT_TRUE(Resources::Preload<Template>("Templates/Plain"));
    // With the file gone, the Load below can succeed only from what the preload kept.
    fs::remove(root / "Templates/Plain.json");
    auto plain = Resources::Load<Template>("Templates/Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->json.value("name", ""), "Plain");
    EXPECT_EQ(plain, Resources::Load<Template>("Templates/Plain"));
}

TEST_F(LoaderErrorTest, MessageReadsFileObjectField) {
    // 1.5 is a number but not an integer, and it is refused rather than cut to 1. The template
    // itself loads, since field types are checked when it is instantiated.
    Put("Levels", WithProbe(R"("count": 1.5)"));
    auto t = Resources::Load<Template>("Levels");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Instantiate(t), nullptr);
    EXPECT_EQ(Resources::LastError()->ToString(),
              (root / "Levels.json").string() +
                  ": object \"A/B\", field \"components[0].count\": expected an integer");
    // A missing file is named too, and a later success clears the error.
    EXPECT_EQ(Resources::Load<JsonAsset>("Nowhere/Nope"), nullptr);
    EXPECT_EQ(Resources::LastError()->file, (root / "Nowhere/Nope.json").string());
    // The file that could not be instantiated is still valid JSON, so it loads as a plain
    // JsonAsset.
    EXPECT_NE(Resources::Load<JsonAsset>("Levels"), nullptr);
    EXPECT_EQ(Resources::LastError(), nullptr);
}

TEST_F(LoaderErrorTest, FailedSceneBuildLeavesTheSceneEmpty) {
    Put("Scene",
        R"({"name": "S", "objects": [{"name": "Ok"}, {"name": "Bad", "components": [{"type": "Probe", "other": "Ok/None"}]}]})");
    LoadError e;
    EXPECT_FALSE(BuildScene(engine.activeScene(), "Scene", &e));
    EXPECT_EQ(e.objectPath, "Bad");
    EXPECT_EQ(e.field, "components[0].other");
    // "Ok" had nothing wrong with it, yet it must go too: a scene is built whole or not at all.
    EXPECT_TRUE(engine.activeScene().objects().empty());
}

struct Record {
    // The default is not empty, so a missing key that cleared the list would be noticed.
    std::vector<int> listSkinsID{0};
    int currentSkin = 0;
    std::string name = "x";
};
SW_JSON_RECORD(Record, listSkinsID, currentSkin, name)

TEST(JsonRecord, RoundTripKeepsDefaultsAndRejectsWrongTypes) {
    Record r;
    // Both values differ from the defaults; a read that did nothing would fail the checks.
    r.listSkinsID = {0, 3};
    r.currentSkin = 3;
    Record back;
    ASSERT_TRUE(FromJson(ToJson(r), back));
    EXPECT_EQ(back.listSkinsID, r.listSkinsID);
    EXPECT_EQ(back.currentSkin, 3);

    Record partial;
    // An unknown key is ignored here, unlike an unknown field of a component, which is an error.
    ASSERT_TRUE(FromJson(R"({"currentSkin": 2, "unknown": 1})", partial));
    EXPECT_EQ(partial.currentSkin, 2);
    EXPECT_EQ(partial.listSkinsID, std::vector<int>{0});

    // A wrong type, a wrong element inside a list, text that breaks off, and an array where an
    // object is expected.
    for (const char* bad :
         {R"({"currentSkin": "two"})", R"({"listSkinsID": [1, "a"]})", "{\"currentSkin\": ", "[]"}) {
        SCOPED_TRACE(bad);
        Record kept = r;
        std::string error;
        EXPECT_FALSE(FromJson(bad, kept, &error));
        EXPECT_FALSE(error.empty());
        // 3 comes from `r`, not from the default 0, so it shows that the failed read left the
        // value in place.
        EXPECT_EQ(kept.currentSkin, 3);
    }
}

}  // namespace
