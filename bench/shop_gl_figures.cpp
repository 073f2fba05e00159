// The shop drawn with GL: its skins and trails tabs' frame time and each tab's
// first show, with the still 3D views of the cells (skin and trail icons) kept
// as pictures drawn once, and drawn afresh every frame. Each figure is the
// game's frame (the headless runner, draw data read as a window reads it) plus
// the renderer's, finished (glFinish), so the GPU's share counts; under Xvfb that
// is Mesa's software renderer, a phone's GPU is faster but the ratio holds.
//
//   cmake --build --preset release --target shop_gl_figures
//   xvfb-run -s "-screen 0 1280x1280x24" build/release/bench/shop_gl_figures [WxH]
#define GLFW_INCLUDE_ES2
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "engine/core/log.h"
#include "game/shop/shop_panel.h"
#include "game/ui/hud_system.h"
#include "platform/gl/front_end.h"
#include "platform/gl/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Figures {
    double skinsFirst = 0, trailsFirst = 0, skinsFrame = 0, trailsFrame = 0;
    int skinsCalls = 0, trailsCalls = 0, pictures = 0;
};

// One game step and the renderer drawing what it presented, finished.
double Frame(GameRun& game, sw::gl::Renderer& renderer, int w, int h) {
    const auto t0 = Clock::now();
    game.runner->Step();
    renderer.Render(game.runner->backend().presented(), w, h, 1.0f / 60);
    glFinish();
    return Ms(t0, Clock::now());
}

// The fastest tenth: on a shared machine the slower frames are other processes' time.
double Fast(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 10];
}

Figures Measure(bool keep, int w, int h) {
    sw::gl::Renderer renderer;
    sw::gl::RendererOptions options;
    options.assetRoot = STACKWAY_ASSETS_DIR;
    options.fontPath = sw::gl::FindFont(STACKWAY_BUILD_DIR "/app");
    options.keepStillViews = keep;
    std::string error;
    if (!renderer.Init(options, error)) {
        std::fprintf(stderr, "shop_gl_figures: %s\n", error.c_str());
        std::exit(1);
    }
    Figures f;
    GameRun game(40, true);
    game.runner->backend().SetSurface({w, h, 1});
    for (int i = 0; i < 30; ++i) Frame(game, renderer, w, h);  // the board drawn, its batches built
    auto steady = [&](double& frame, int& calls) {
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) times.push_back(Frame(game, renderer, w, h));
        frame = Fast(times);
        calls = renderer.drawCalls();
    };
    auto t0 = Clock::now();
    HUDSystem::Instance()->ShowShop();
    Frame(game, renderer, w, h);
    f.skinsFirst = Ms(t0, Clock::now());
    for (int i = 0; i < 120; ++i) Frame(game, renderer, w, h);  // the panel's entrance
    steady(f.skinsFrame, f.skinsCalls);
    auto* shop = sw::FindObjectOfType<ShopPanel>();
    t0 = Clock::now();
    shop->ClickTrail();
    Frame(game, renderer, w, h);
    f.trailsFirst = Ms(t0, Clock::now());
    for (int i = 0; i < 30; ++i) Frame(game, renderer, w, h);
    steady(f.trailsFrame, f.trailsCalls);
    f.pictures = renderer.stillViewsDrawn();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int w = 390, h = 844;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) {
        std::fprintf(stderr, "usage: shop_gl_figures [WxH]   (a display is needed: xvfb-run)\n");
        return 2;
    }
    sw::Log::SetStderr(false);
    if (!glfwInit()) {
        std::fprintf(stderr, "shop_gl_figures: no display (run it under xvfb-run)\n");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(w, h, "shop_gl_figures", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "shop_gl_figures: no GLES 2 context\n");
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    std::printf(
        "shop at %dx%d, %s; game frame + GL frame finished: the fastest tenth of 300 frames, first shows "
        "once; best of 3 runs\n",
        w, h, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%-26s %10s %10s %8s %10s %10s %8s %9s\n", "still views", "skins 1st", "skins", "calls",
                "trails 1st", "trails", "calls", "pictures");
    // Alternated, the best of three of each: the machine's load drifts.
    Figures best[2];
    for (int round = 0; round < 3; ++round)
        for (int keep : {0, 1}) {
            const Figures f = Measure(keep == 1, w, h);
            Figures& b = best[keep];
            if (round == 0) {
                b = f;
                continue;
            }
            b.skinsFirst = std::min(b.skinsFirst, f.skinsFirst);
            b.trailsFirst = std::min(b.trailsFirst, f.trailsFirst);
            b.skinsFrame = std::min(b.skinsFrame, f.skinsFrame);
            b.trailsFrame = std::min(b.trailsFrame, f.trailsFrame);
        }
    for (bool keep : {false, true}) {
        const Figures& f = best[keep ? 1 : 0];
        std::printf("%-26s %8.2fms %8.2fms %8d %8.2fms %8.2fms %8d %9d\n",
                    keep ? "kept as pictures" : "drawn every frame", f.skinsFirst, f.skinsFrame, f.skinsCalls,
                    f.trailsFirst, f.trailsFrame, f.trailsCalls, f.pictures);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
