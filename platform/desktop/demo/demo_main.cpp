// stackway-demo: the desktop window on the demo board, for developing and
// screenshotting the front end before the game's scenes draw.
//   stackway-demo [--autoplay] [--screenshot FILE --frames N] [--size WxH] [--mute] ...
#include <cstdio>

#include "engine/core/engine.h"
#include "platform/desktop/desktop.h"
#include "platform/gl/demo/demo_scene.h"

int main(int argc, char** argv) {
    sw::DesktopOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (!sw::ParseDesktopArgs(argc, argv, options, rest, error)) {
        std::fprintf(stderr, "stackway-demo: %s\n", error.c_str());
        return 2;
    }
    bool autoplay = false;
    for (const std::string& a : rest) {
        if (a == "--autoplay") {
            autoplay = true;
        } else {
            std::fprintf(stderr, "stackway-demo: unknown argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    return sw::RunDesktop(options, [autoplay] { sw::demo::InstallDemo(sw::Engine::Current(), autoplay); });
}
