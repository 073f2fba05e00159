// The game's executable: the desktop window by default, or with --headless the
// same game on a virtual clock, driven by a script and writing a trace.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "game/gameplay/game_start.h"
#include "platform/headless/headless_game.h"
#if STACKWAY_HAS_DESKTOP
#include "platform/desktop/desktop.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
    if (headless) return sw::headless::HeadlessMain(args, std::cout, std::cerr);
#if STACKWAY_HAS_DESKTOP
    sw::DesktopOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (!sw::ParseDesktopArgs(argc, argv, options, rest, error)) {
        std::cerr << "stackway: " << error << "\n";
        return 2;
    }
    if (!rest.empty()) {
        std::cerr << "stackway: unknown argument \"" << rest.front() << "\" (see --headless --help for the headless run)\n";
        return 2;
    }
    return sw::RunDesktop(options, [] { StartGame({.autoAdvanceLevels = true}); });
#else
    std::cerr << "stackway: this build has no desktop front end; running headless (pass --headless to choose it)\n";
    return sw::headless::HeadlessMain(args, std::cout, std::cerr);
#endif
}
