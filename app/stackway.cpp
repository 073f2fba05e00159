// The game's executable: the desktop window by default, or with --headless the
// same game on a virtual clock, driven by a script and writing a trace.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/game_start.h"
#include "game/progress/player_data.h"
#include "platform/headless/headless_game.h"
#if STACKWAY_HAS_DESKTOP
#include "platform/desktop/desktop.h"
#include "platform/headless/live_trace.h"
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
        std::cerr << "stackway: " << error << "\n" << sw::DesktopUsage("stackway");
        return 2;
    }
    if (!rest.empty()) {
        std::cerr << "stackway: unknown argument \"" << rest.front() << "\"\n" << sw::DesktopUsage("stackway");
        return 2;
    }
    if (options.help) {
        std::cout << sw::DesktopUsage("stackway");
        return 0;
    }
    std::unique_ptr<sw::headless::LiveTrace> trace;
    if (!options.tracePath.empty() && !(trace = sw::headless::LiveTrace::Open(options.tracePath, error))) {
        std::cerr << "stackway: " << error << "\n";
        return 2;
    }
    int started = 0;
    int code = sw::RunDesktop(options, [&] {
        if (trace) {
            nlohmann::ordered_json run{{"front", "desktop"}};
            if (options.level) run["level"] = *options.level;
            trace->trace().Record("run", run);
        }
        // Before the home scene exists, so its first spawn plays this level.
        if (options.level) PlayerData::SetLevelUnlock(*options.level);
        started = StartGame() ? 1 : -1;
    });
    if (started < 0 && code == 0) {
        std::cerr << "stackway: the game could not start (see the log)\n";
        return 1;
    }
    return code;
#else
    std::cerr << "stackway: this build has no desktop front end; running headless (pass --headless to choose it)\n";
    return sw::headless::HeadlessMain(args, std::cout, std::cerr);
#endif
}
