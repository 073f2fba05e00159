// Scene reading of screen-pinned labels: drawn flat at their anchor, never as
// part of the board, and gone when their object is hidden.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/screen_anchor.h"
#include "platform/gl/scene_reader.h"

namespace sw::gl {
namespace {

struct PinnedLabel : ::testing::Test {
    void SetUp() override {
        Scene& scene = engine.activeScene();
        label = scene.CreateGameObject("Counter");
        label->transform()->SetLocalPosition({3, 0, -2});
        auto* text = label->AddComponent<TextMesh>();
        text->text = "12";
        text->color = {1, 1, 1, 1};
        auto* anchor = label->AddComponent<ScreenAnchor>();
        anchor->anchor = {0.5f, 0.1f};
        anchor->size = 0.12f;
        anchor->glyph = "swipe";
        // A child of a pinned label is part of it, not of the board.
        scene.CreateGameObject("Hand", label->transform())->AddComponent<MeshRenderer>()->mesh = "capsule";
        scene.CreateGameObject("Tile")->AddComponent<MeshRenderer>()->mesh = "tile";
        engine.Frame(1.0 / 60);
    }
    FrameData Read() {
        FrameData f;
        reader.Read(engine, f);
        return f;
    }
    Engine engine;
    SceneReader reader;
    GameObject* label = nullptr;
};

TEST_F(PinnedLabel, IsReadFlatAtItsAnchorAndKeepsItsChildrenOffTheBoard) {
    FrameData f = Read();
    ASSERT_EQ(f.texts.size(), 1u);
    const TextDraw& t = f.texts[0];
    EXPECT_TRUE(t.screen);
    EXPECT_EQ(t.text, "12");
    EXPECT_FLOAT_EQ(t.anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(t.anchor.y, 0.1f);
    EXPECT_FLOAT_EQ(t.size, 0.12f);
    EXPECT_EQ(t.glyph, "swipe");
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].mesh, "tile");
}

TEST_F(PinnedLabel, ChangesTheFrameWhenItsTextChangesAndLeavesItWhenHidden) {
    const uint64_t before = FrameHash(Read());
    label->GetComponent<TextMesh>()->text = "11";
    EXPECT_NE(FrameHash(Read()), before);
    label->SetActive(false);
    EXPECT_TRUE(Read().texts.empty());
}

// Meshes under a MinScreenSize belong to its group; one inside another names its outer group.
TEST(MinScreenSizeReading, GroupsFollowTheHierarchy) {
    Engine engine;
    Scene& scene = engine.activeScene();
    GameObject* avatar = scene.CreateGameObject("Avatar");
    avatar->transform()->SetLocalPosition({2, 0.1f, 3});
    avatar->AddComponent<MinScreenSize>()->height = 0.8f;
    scene.CreateGameObject("Cube", avatar->transform())->AddComponent<MeshRenderer>();
    GameObject* body = scene.CreateGameObject("Body", avatar->transform());
    body->transform()->SetLocalPosition({0, 0.3f, 0});
    body->AddComponent<MinScreenSize>();
    scene.CreateGameObject("Head", body->transform())->AddComponent<MeshRenderer>();
    scene.CreateGameObject("Tile")->AddComponent<MeshRenderer>();
    engine.Frame(1.0 / 60);
    SceneReader reader;
    FrameData f;
    reader.Read(engine, f);
    ASSERT_EQ(f.minSizes.size(), 2u);
    EXPECT_EQ(f.minSizes[0].outer, -1);
    EXPECT_FLOAT_EQ(f.minSizes[0].height, 0.8f);
    EXPECT_EQ(f.minSizes[1].outer, 0);
    EXPECT_NEAR((f.minSizes[1].origin - Vec3{2, 0.4f, 3}).Magnitude(), 0, 1e-5f);
    ASSERT_EQ(f.meshes.size(), 3u);
    EXPECT_EQ(f.meshes[0].minSize, 0);
    EXPECT_EQ(f.meshes[1].minSize, 1);
    EXPECT_EQ(f.meshes[2].minSize, -1);
}

// The board keeps clear of shown widgets marked ViewInset, by the half of the screen they are in.
TEST(ViewInsets, ComeFromShownMarkedWidgets) {
    Engine engine;
    Scene& scene = engine.activeScene();
    GameObject* counter = scene.CreateGameObject("Counter");
    counter->AddComponent<ViewInset>();
    GameObject* hint = scene.CreateGameObject("Hint");
    hint->AddComponent<ViewInset>();
    GameObject* panel = scene.CreateGameObject("Panel");  // not marked: a panel over the board
    FrameData f;
    f.ui.width = 100;
    f.ui.height = 200;
    auto element = [](GameObject* go, Rect r, bool visible) {
        UIElement e;
        e.object = go;
        e.rect = r;
        e.visible = visible;
        return e;
    };
    f.ui.elements = {element(counter, {30, 10, 40, 30}, true), element(hint, {20, 150, 60, 40}, true),
                     element(panel, {0, 0, 100, 200}, true)};
    ReadViewInsets(f);
    EXPECT_FLOAT_EQ(f.clearTop, 40.0f / 200);
    EXPECT_FLOAT_EQ(f.clearBottom, 50.0f / 200);
    f.ui.elements[1].visible = false;
    ReadViewInsets(f);
    EXPECT_FLOAT_EQ(f.clearBottom, 0) << "a hidden hint asks for nothing (the framing keeps its room)";
}

}  // namespace
}  // namespace sw::gl
