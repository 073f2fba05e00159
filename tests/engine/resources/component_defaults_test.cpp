// The web's packer leaves out of templates and scenes each field that equals
// its component's own starting value (scripts/component_defaults.json): a value
// there that the component does not start with would build something else on
// the web than on the desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>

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
    // Each authored field of a type, as built from the table and as a fresh one
    // has it.
    auto alike = [&](auto* fresh, auto... fields) {
        using C = std::remove_pointer_t<decltype(fresh)>;
        const std::string type = C::kTypeName;
        Transform* t = built->transform()->Find(type);
        const C* got = t ? t->gameObject()->template GetComponent<C>() : nullptr;
        ASSERT_NE(got, nullptr) << type;
        int field = 0;  // counted in the order given
        auto check = [&](bool same) {
            const int at = field++;
            EXPECT_TRUE(same) << type << ", field " << at << " of those given";
        };
        (check(got->*fields == fresh->*fields), ...);
    };
    EXPECT_EQ(types, (std::set<std::string>{"RectTransform", "Image", "Text", "MeshRenderer"}));
    RectTransform rect;
    alike(&rect, &RectTransform::anchorMin, &RectTransform::anchorMax, &RectTransform::pivot,
          &RectTransform::sizeDelta, &RectTransform::anchoredPosition);
    Image image;
    alike(&image, &Image::color, &Image::raycastTarget, &Image::type, &Image::cornerRadius,
          &Image::fillAmount, &Image::border, &Image::sprite, &Image::overrideSprite);
    Text text;
    alike(&text, &Text::color, &Text::outlineColor, &Text::raycastTarget, &Text::text, &Text::fontSize,
          &Text::alignment, &Text::wrap, &Text::lineSpacing);
    MeshRenderer mesh;
    alike(&mesh, &MeshRenderer::mesh, &MeshRenderer::material, &MeshRenderer::castShadows);
}

}  // namespace
}  // namespace sw
