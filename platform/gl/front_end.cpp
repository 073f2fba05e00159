// The shared frame body.
#include "platform/gl/front_end.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"

namespace sw::gl {
namespace {

bool Within(const GameObject* go, const GameObject* root) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

// A UI 3D view shows only where its rect shows, and not at all while a panel
// or notice lies over its centre: it is drawn after the whole UI.
void ClipViews(FrameData& frame) {
    for (ViewDraw& view : frame.views) {
        const UIElement* e = frame.ui.Find(view.object);
        if (!e || !e->visible || e->alpha <= 0) {
            view.covered = true;
            continue;
        }
        view.clip = view.rect.Intersect(e->clip);
        const UIElement* hit = frame.ui.Raycast(view.rect.Center());
        view.covered = view.clip.Empty() || (hit && !Within(hit->object, view.object));
        view.object = nullptr;  // not kept past this frame's layout
    }
}

}  // namespace

bool FrontEnd::Init(const FrontEndOptions& options, std::string& error) {
    RendererOptions r;
    r.assetRoot = options.assetRoot;
    r.fontPath = options.fontPath;
    return renderer_.Init(r, error);
}

bool FrontEnd::Frame(double dt, int width, int height, bool force) {
    Engine& engine = Engine::Current();
    Screen::width = width;
    Screen::height = height;
    engine.Frame(dt);
    reader_.Read(engine, frame_);
    UI::Build(frame_.ui);
    ReadViewInsets(frame_);
    ClipViews(frame_);
    Overlay2D::Fill(frame_.overlay, width, height);
    uint64_t h = FrameHash(frame_);
    changed_ = h != lastHash_;
    bool draw = force || changed_ || reader_.Animating() || width != lastW_ || height != lastH_;
    lastHash_ = h;
    if (!draw) return false;
    lastW_ = width;
    lastH_ = height;
    renderer_.Render(frame_, width, height, static_cast<float>(dt));
    ++drawn_;
    return true;
}

bool FrontEnd::WantsFrames() const {
    Engine& engine = Engine::Current();
    return changed_ || reader_.Animating() || Tweens::ActiveCount() > 0 || engine.isLoadingScene();
}

void PressGameKey(Key k) {
    // Only the key: the game reads arrows and WASD itself, and a swipe on top would move twice.
    Input::PressKey(k);
}

std::string FindFont(const std::string& exeDir) {
    auto exists = [](const std::string& p) { return !p.empty() && std::ifstream(p).good(); };
    if (const char* env = std::getenv("STACKWAY_FONT"); env && exists(env)) return env;
    // The baked atlas first: baking the TrueType file would double the start-up.
    for (const char* file : {"Comfortaa-Bold.sdf", "Comfortaa-Bold.ttf"})
        for (const char* rel : {"/fonts/", "/../fonts/", "/../../fonts/"}) {
            std::string p = exeDir + rel + file;
            if (exists(p)) return p;
        }
    for (const char* p : {"/fonts/Comfortaa-Bold.sdf", "/fonts/Comfortaa-Bold.ttf",
                          "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"})
        if (exists(p)) return p;
    return "";
}

}  // namespace sw::gl
