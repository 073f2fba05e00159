// Scene reading: groups kept readable on screen follow the hierarchy, and the
// HUD's marked widgets give the board the room it must keep clear.
#include "platform/gl/scene_reader.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"

namespace sw::gl {
namespace {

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
