// A 3D view inside the UI: its models are read into the view, with the view's
// screen rect, and never into the board; a hidden view reads as nothing.
#include "engine/render/model_view.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "platform/gl/scene_reader.h"

namespace sw::gl {
namespace {

struct ModelViewRead : ::testing::Test {
    void SetUp() override {
        Scene& scene = engine.activeScene();
        GameObject* canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        view = scene.CreateGameObject("Preview", canvas->transform());
        auto* rt = view->AddComponent<RectTransform>();
        rt->sizeDelta = {200, 300};
        view->AddComponent<ModelView>();
        for (const char* name : {"Skin0", "Skin1"}) {
            GameObject* model = scene.CreateGameObject(name, view->transform());
            scene.CreateGameObject("Torso", model->transform())->AddComponent<MeshRenderer>()->mesh =
                "capsule";
            scene.CreateGameObject("Hat", model->transform())->AddComponent<MeshRenderer>()->mesh = "cone";
            models.push_back(model);
        }
        models[1]->SetActive(false);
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
    GameObject* view = nullptr;
    std::vector<GameObject*> models;
};

TEST_F(ModelViewRead, ItsModelsGoToTheViewAndNotToTheBoard) {
    FrameData f = Read();
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].mesh, "tile");
    ASSERT_EQ(f.views.size(), 1u);
    ASSERT_EQ(f.views[0].meshes.size(), 2u);  // the active model only
    EXPECT_EQ(f.views[0].meshes[0].mesh, "capsule");
    Rect expected;
    ASSERT_TRUE(UI::ScreenRect(view, expected));
    EXPECT_EQ(f.views[0].rect, expected);

    models[0]->SetActive(false);
    models[1]->SetActive(true);
    f = Read();
    ASSERT_EQ(f.views.size(), 1u);
    EXPECT_EQ(f.views[0].meshes.size(), 2u);
    EXPECT_EQ(f.meshes.size(), 1u);

    view->SetActive(false);
    f = Read();
    EXPECT_TRUE(f.views.empty());
    EXPECT_EQ(f.meshes.size(), 1u);
}

// A trail in a view is laid along one sweep, the same every frame, and never
// followed: its icon shows the trail itself, and a still view keeps no frame coming.
TEST_F(ModelViewRead, ATrailInAStillViewIsLaidAlongItsSweep) {
    auto* mv = view->GetComponent<ModelView>();
    mv->spin = 0;
    GameObject* trail = engine.activeScene().CreateGameObject("Trail", models[0]->transform());
    trail->AddComponent<TrailRenderer>()->style = "sparkle";
    engine.Frame(1.0 / 60);
    const FrameData first = Read();
    engine.Frame(1.0 / 60);
    const FrameData f = Read();
    EXPECT_FALSE(reader.Animating());
    EXPECT_TRUE(f.trails.empty());
    ASSERT_EQ(f.views.size(), 1u);
    EXPECT_TRUE(f.views[0].still);
    ASSERT_EQ(f.views[0].trails.size(), 1u);
    const TrailDraw& t = f.views[0].trails[0];
    EXPECT_EQ(t.style, "sparkle");
    ASSERT_GE(t.points.size(), 2u);
    ASSERT_EQ(t.life.size(), t.points.size());
    EXPECT_GT(t.points.front().x, t.points.back().x);  // +x is a view's left: left to right, newest last
    EXPECT_GT(t.life.front(), 0.0f);
    EXPECT_FLOAT_EQ(t.life.back(), 1.0f);
    EXPECT_EQ(t.points, first.views[0].trails[0].points);

    mv->spin = 30;
    const FrameData turning = Read();
    EXPECT_FALSE(turning.views[0].still);
    EXPECT_TRUE(reader.Animating());
}

}  // namespace
}  // namespace sw::gl
