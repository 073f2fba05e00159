// The web game's entry point: the real game in the browser, levels leading on
// after each result. Trace lines go to the console ("trace {...}") so that a
// browser test can follow the game; ?level=N starts at that level.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/gameplay/game_start.h"
#include "game/progress/player_data.h"
#include "platform/headless/live_trace.h"
#include "platform/web/web.h"

namespace {

// The level of ?level=N, or -1 when absent or not a plain number.
int LevelFromUrl() {
    const std::string v = sw::UrlQueryParam("level");
    if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos) {
        if (!v.empty()) std::printf("stackway: ?level=%s is not a level number; starting where the player left off\n", v.c_str());
        return -1;
    }
    return std::atoi(v.c_str());
}

}  // namespace

int main() {
    // The page lives until it is closed, and so does the trace. Its lines go
    // straight to stdout (the console), with no stream in between.
    static std::unique_ptr<sw::headless::LiveTrace> trace;
    sw::WebOptions options;
    options.ads = sw::UrlQueryParam("ads");
    return sw::RunWeb(options, [] {
        trace = std::make_unique<sw::headless::LiveTrace>([](const std::string& line) {
            std::printf("trace %s\n", line.c_str());
            std::fflush(stdout);
        });
        const int level = LevelFromUrl();
        nlohmann::ordered_json run{{"front", "web"}};
        if (level >= 0) run["level"] = level;
        trace->trace().Record("run", run);
        // Before the home scene exists, so its first spawn plays this level.
        if (level >= 0) PlayerData::SetLevelUnlock(level);
        if (!StartGame()) std::printf("stackway: the game could not start (see the log)\n");
    });
}
