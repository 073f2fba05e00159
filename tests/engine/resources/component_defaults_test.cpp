// The web's packer leaves out of templates and scenes each field that equals its
// component's own starting value (scripts/component_defaults.json): a value
// there that the component does not start with would build something else on
// the web than on the desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/io/read_file.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"

namespace fs = std::filesystem;

namespace sw {
namespace {

TEST(ComponentDefaults, ThePackersTableHoldsWhatEachComponentStartsWith) {
    Log::SetStderr(false);
    Engine engine;
    RegisterEngineTypes();
    const Json table = Json::parse(ReadText(STACKWAY_SOURCE_DIR "/scripts/component_defaults.json"));
    ASSERT_TRUE(table.is_object());
    // One object per component type, given every value of the table.
    Json children = Json::array();
    std::set<std::string> types;
    for (const auto& [type, fields] : table.items()) {
        Json component = fields;
        component["type"] = type;
        Json components = Json::array();
        components.push_back(component);
        Json child = Json::object();
        child["name"] = type;
        child["components"] = components;
        children.push_back(child);
        types.insert(type);
    }
    Json root = Json::object();
    root["name"] = "Defaults";
    root["children"] = children;
    const fs::path dir = fs::temp_directory_path() / ("sw_defaults_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Templates");
    std::ofstream(dir / "Templates/Defaults.json") << root.dump();
    Resources::SetRoot(dir.string());
    GameObject* built = Instantiate(Resources::Load<Template>("Templates/Defaults"));
    fs::remove_all(dir);
    Log::SetStderr(true);
    ASSERT_NE(built, nullptr) << (Resources::LastError() ? Resources::LastError()->ToString() : "");
    auto find = [&](const std::string& type) -> GameObject* {
        Transform* t = built->transform()->Find(type);
        return t ? t->gameObject() : nullptr;
    };

    // Every authored field of the types the table names, against a fresh one.
    EXPECT_EQ(types, (std::set<std::string>{"RectTransform", "Image", "Text", "MeshRenderer"}));
    if (auto* go = find("RectTransform")) {
        const RectTransform fresh, &got = *go->GetComponent<RectTransform>();
        EXPECT_EQ(got.anchorMin, fresh.anchorMin);
        EXPECT_EQ(got.anchorMax, fresh.anchorMax);
        EXPECT_EQ(got.pivot, fresh.pivot);
        EXPECT_EQ(got.sizeDelta, fresh.sizeDelta);
        EXPECT_EQ(got.anchoredPosition, fresh.anchoredPosition);
    }
    if (auto* go = find("Image")) {
        const Image fresh, &got = *go->GetComponent<Image>();
        EXPECT_EQ(got.color, fresh.color);
        EXPECT_EQ(got.raycastTarget, fresh.raycastTarget);
        EXPECT_EQ(got.type, fresh.type);
        EXPECT_EQ(got.cornerRadius, fresh.cornerRadius);
        EXPECT_EQ(got.fillAmount, fresh.fillAmount);
        EXPECT_EQ(got.border, fresh.border);
        EXPECT_EQ(got.sprite, fresh.sprite);
        EXPECT_EQ(got.overrideSprite, fresh.overrideSprite);
    }
    if (auto* go = find("Text")) {
        const Text fresh, &got = *go->GetComponent<Text>();
        EXPECT_EQ(got.color, fresh.color);
        EXPECT_EQ(got.outlineColor, fresh.outlineColor);
        EXPECT_EQ(got.raycastTarget, fresh.raycastTarget);
        EXPECT_EQ(got.text, fresh.text);
        EXPECT_EQ(got.fontSize, fresh.fontSize);
        EXPECT_EQ(got.alignment, fresh.alignment);
        EXPECT_EQ(got.wrap, fresh.wrap);
        EXPECT_EQ(got.lineSpacing, fresh.lineSpacing);
    }
    if (auto* go = find("MeshRenderer")) {
        const MeshRenderer fresh, &got = *go->GetComponent<MeshRenderer>();
        EXPECT_EQ(got.mesh, fresh.mesh);
        EXPECT_EQ(got.material, fresh.material);
        EXPECT_EQ(got.castShadows, fresh.castShadows);
    }
}

}  // namespace
}  // namespace sw
