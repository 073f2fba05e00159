// The shared frame body.
#include "platform/gl/front_end.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace sw::gl {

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
    for (const char* rel : {"/fonts/", "/../fonts/", "/../../fonts/"}) {
        std::string p = exeDir + rel + "Comfortaa-Bold.ttf";
        if (exists(p)) return p;
    }
    for (const char* p : {"/fonts/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"})
        if (exists(p)) return p;
    return "";
}

}  // namespace sw::gl
