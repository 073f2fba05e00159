// Outside text that once crashed or misled a loader: documents nested deep
// enough to exhaust the stack (in one file or through nested template files),
// builds that multiply into millions of objects, and asset references that
// leave the asset root.
// Each is refused with an error naming the file (and the field), never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"

namespace fs = std::filesystem;
using namespace sw;

namespace {

struct Plain {
    int a = 0;
};
SW_JSON_RECORD(Plain, a)

std::string Deep(size_t depth) {
    return R"({"name":"Deep","children":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        RegisterEngineTypes();
        top = fs::temp_directory_path() / ("stackway_hostile_" + std::to_string(::getpid()));
        root = top / "assets";
        fs::remove_all(top);
        fs::create_directories(root / "Levels");
        fs::create_directories(root.parent_path() / "outside");
        std::ofstream(root.parent_path() / "outside" / "evil.json") << R"({"name":"Evil"})";
        Resources::SetRoot(root.string());
    }
    void TearDown() override {
        fs::remove_all(top);
        Log::SetStderr(true);
    }
    void Write(const std::string& assetPath, const std::string& text) {
        std::ofstream(root / (assetPath + ".json")) << text;
    }

    fs::path top, root;
    Engine engine;
};

TEST_F(HostileInputTest, DocumentsNestedTooDeepAreRefusedBeforeParsing) {
    const std::string deep = Deep(100000);
    {
        std::map<std::string, PrefValue> table;
        EXPECT_NE(DecodePrefsTable(R"({"a":)" + deep + "}", table).find("nested deeper"), std::string::npos);
    }
    {
        Plain p;
        std::string error;
        EXPECT_FALSE(FromJson(R"({"a":1,"b":)" + deep + "}", p, &error));
        EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    }
    Write("Levels/Deep", deep);
    EXPECT_EQ(Resources::Load<Template>("Levels/Deep"), nullptr);
    ASSERT_NE(Resources::LastError(), nullptr);
    EXPECT_NE(Resources::LastError()->message.find("nested deeper"), std::string::npos);
    EXPECT_NE(Resources::LastError()->file.find("Levels/Deep.json"), std::string::npos);

    // What real assets nest to is well inside the limit.
    Write("Levels/Fine", Deep(200));
    EXPECT_NE(Resources::Load<JsonAsset>("Levels/Fine"), nullptr);
}

TEST_F(HostileInputTest, AssetReferencesThatLeaveTheRootAreRefused) {
    const std::string refs[] = {"../outside/evil", "Levels/../../outside/evil",
                                (root.parent_path() / "outside/evil").string()};
    for (const std::string& ref : refs) {
        SCOPED_TRACE(ref);
        Resources::ClearCache();
        EXPECT_EQ(Resources::Load<Template>(ref), nullptr);
        Write("Levels/Outside", R"({"name":"Level","children":[{"template":")" + ref + R"("}]})");
        auto level = Resources::Load<Template>("Levels/Outside");
        ASSERT_NE(level, nullptr);
        LoadError error;
        EXPECT_EQ(Instantiate(*level, nullptr, &error), nullptr);
        EXPECT_NE(error.file.find("Levels/Outside.json"), std::string::npos) << error.ToString();
        EXPECT_EQ(error.field, "template") << error.ToString();
        EXPECT_NE(error.message.find("leaves the asset root"), std::string::npos) << error.ToString();
    }
}

// Each file is within the per-file bounds; the bounds must hold for the build as a whole.
TEST_F(HostileInputTest, NestedTemplateFilesAreBoundedAcrossFiles) {
    fs::create_directories(root / "T");
    // File i: `depth` objects nested, the innermost holding `fan` copies of file i + 1, and `pad` bytes of
    // white space.
    auto chain = [&](const std::string& prefix, int files, int depth, int fan, size_t pad) {
        for (int i = 0; i < files; ++i) {
            std::string inner;
            for (int k = 0; k < fan && i + 1 < files; ++k)
                inner += std::string(k ? "," : "") + R"({"template":"T/)" + prefix + std::to_string(i + 1) +
                         R"("})";
            std::string text = R"({"name":"o","children":[)" + inner + "]}";
            for (int d = 1; d < depth; ++d) text = R"({"name":"o","children":[)" + text + "]}";
            text += std::string(pad, ' ');
            Write("T/" + prefix + std::to_string(i), text);
        }
        return Resources::Load<Template>("T/" + prefix + "0");
    };
    struct Case {
        const char* prefix;
        int files, depth, fan;
        size_t pad;
        const char* refusal;  // empty: builds
    };
    // 31 copies of a 600 KB file are 18 MB of sources; of a 500 KB file, 15 MB.
    const Case cases[] = {
        {"deep", 300, 61, 1, 0, "nested deeper than 512 levels across template files"},
        {"fan", 22, 1, 2, 0, "more than 100000 objects in one build"},
        {"wide", 5, 1, 2, 600000, "the template files of one build pass 16 MB together"},
        {"huge", 1, 1, 1, size_t(17) << 20, "the template files of one build pass 16 MB together"},
        {"fine", 5, 60, 1, 0, ""},
        {"large", 5, 1, 2, 500000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        auto first = chain(c.prefix, c.files, c.depth, c.fan, c.pad);
        ASSERT_NE(first, nullptr);
        LoadError error;
        GameObject* go = Instantiate(*first, nullptr, &error);
        if (!*c.refusal) {
            EXPECT_NE(go, nullptr) << error.ToString();
            continue;
        }
        EXPECT_EQ(go, nullptr);
        EXPECT_NE(error.message.find(c.refusal), std::string::npos) << error.ToString();
        EXPECT_NE(error.file.find("T/" + std::string(c.prefix)), std::string::npos) << error.ToString();
    }
}

}  // namespace
