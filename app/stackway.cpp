// The game's executable: the desktop window by default, or with --headless the
// same game on a virtual clock, driven by a script and writing a trace.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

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
    std::string error;
    if (!sw::ParseDesktopArgs(args, options, error)) {
        std::cerr << "stackway: " << error << "\n" << sw::DesktopUsage("stackway");
        return 2;
    }
    if (options.start.help) {
        std::cout << sw::DesktopUsage("stackway");
        return 0;
    }
    return sw::RunDesktop(options);
#else
    std::cerr
        << "stackway: this build has no desktop front end; running headless (pass --headless to choose it)\n";
    return sw::headless::HeadlessMain(args, std::cout, std::cerr);
#endif
}
