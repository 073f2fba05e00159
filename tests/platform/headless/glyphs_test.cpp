// The web atlas inks only the characters scripts/font_glyphs.py lists: every
// text the game shows on the explorer's runs through its screens must be
// within that list, or a label would be drawn with holes in it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/read_file.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "platform/headless/explorer.h"

namespace sw::headless {
namespace {

// Each text shown, with the object that first showed it.
using Shown = std::map<std::string, std::string>;

void Collect(GameObject* go, Shown& shown) {
    if (!go->activeInHierarchy()) return;
    const Text* label = go->GetComponent<Text>();
    const TextMesh* mesh = go->GetComponent<TextMesh>();
    for (const std::string* text : {label && label->enabled() ? &label->text : nullptr,
                                    mesh && mesh->enabled() ? &mesh->text : nullptr})
        if (text && !text->empty()) shown.emplace(*text, UI::PathOf(go));
    for (Transform* child : go->transform()->children()) Collect(child->gameObject(), shown);
}

void CollectScenes(Shown& shown) {
    Engine& e = Engine::Current();
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (GameObject* root : scene->GetRootGameObjects()) Collect(root, shown);
}

// One line per shown text with a printable character the list lacks (others
// draw as '?').
std::string Missing(const Shown& shown, const std::string& glyphs) {
    std::string out;
    for (const auto& [text, path] : shown)
        for (char c : text)
            if (c >= ' ' && c <= '~' && glyphs.find(c) == std::string::npos) {
                out += "\"" + text + "\" (" + path + ") draws '" + std::string(1, c) +
                       "', which the atlas has no ink for\n";
                break;
            }
    return out;
}

TEST(Glyphs, MissingNamesTheTextAndTheCharacter) {
    const Shown shown{{"Level 3", "Canvas/Level"}, {"Quit? #1", "Canvas/Quit"}};
    EXPECT_EQ(Missing(shown, "Level 0123456789?"),
              "\"Quit? #1\" (Canvas/Quit) draws 'Q', which the atlas has no ink for\n");
    EXPECT_EQ(Missing(shown, "LeQuitv l0123456789?#"), "");
}

TEST(Glyphs, EveryTextTheExplorerSeesIsInked) {
    std::string glyphs;
    ASSERT_TRUE(ReadFile(STACKWAY_GLYPHS_FILE, glyphs)) << STACKWAY_GLYPHS_FILE;
    Shown shown;
    Log::SetStderr(false);
    for (uint64_t seed : {1, 2, 3}) {
        HeadlessOptions o;
        o.start.assets = STACKWAY_ASSETS_DIR;
        o.start.ads = "fill=0.7,fail=0.2";
        o.start.seed = seed;
        o.explore = 2;
        std::ostringstream err;
        const ExploreResult r = Explore(o, "", err, [&](double) { CollectScenes(shown); });
        EXPECT_FALSE(r.found) << r.finding;
    }
    Log::SetStderr(true);
    // The run reached the screens whose texts the code builds.
    for (const char* text : {"Level 1", "Equiped", "Watch to the end", "50"})
        EXPECT_EQ(shown.count(text), 1u) << text;
    EXPECT_EQ(Missing(shown, glyphs), "");
}

}  // namespace
}  // namespace sw::headless
