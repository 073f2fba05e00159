// Headless option parser: the shared flags, then the headless ones.
#include "platform/headless/headless_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sw::headless {
namespace {

// Turns the command line into HeadlessOptions in three passes: ParseStartOptions takes the shared
// flags, the loop reads what is left in start.rest, and the checks after it refuse combinations
// that do not go together. The first failure ends the parse with nullopt and one message in error.
// Numbers must use up their whole text: strtod stops at the "s" of "5s", "1e999" fails on errno,
// and "inf" on isfinite. Empty text is refused first, because strtod would leave end on the
// terminating zero and it would pass as 0.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

}  // namespace

std::string HeadlessUsage(const std::string& program) {
    return "usage: " + program + " --headless [options]\n" + SharedUsage() +
           "  --script FILE      timed inputs: wait S, swipe up|down|left|right, key NAME, tap PATH,\n"
           "                     focus true|false, pause true|false, timescale X, ad watch|close\n"
           "  --seconds S        virtual seconds to run (default: the script's length + 3, or 5)\n"
           "                     (--frames N counts 60 frames per virtual second)\n"
           "  --autoplay N       play N levels by itself with the solver's swipes; exits 3 with the reason\n"
           "                     when it cannot go on\n"
           "  --hints            with --autoplay: every move from the hint button instead (a video, else "
           "coins)\n"
           "  --rewards          with --autoplay: also take x5 videos, claim or give up gifts, lose levels\n"
           "                     and skip them by video, and buy in the shop, each choice drawn from "
           "--seed;\n"
           "                     the coin and item ledger is checked every frame\n"
           "  --explore MINUTES  play that many virtual minutes as a careless player (random taps on what\n"
           "                     can be pressed, keys, swipes, ad outcomes, restarts, resizes), checking "
           "the\n"
           "                     game's invariants every frame; exits 3 with the seed, the frame and a\n"
           "                     replayable script when one breaks\n"
           "  --replay FILE      with --explore: write that script to FILE (default: only to stderr)\n";
}

std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error) {
    HeadlessOptions o;
    if (!ParseStartOptions(args, o.start, error)) return std::nullopt;
    // A reference into o, so the list must stay untouched until the loop is done; it is cleared
    // only after that.
    const auto& rest = o.start.rest;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        if (a == "--headless") continue;
        std::string v;
        if (a == "--script") {
            if (!TakeValue(rest, i, v, error)) return std::nullopt;
            // An empty name has to fail here, since an empty script field means that no script was
            // given.
            if (v.empty()) {
                error = "--script needs a file, got \"\"";
                return std::nullopt;
            }
            o.script = v;
        } else if (a == "--seconds") {
            if (!TakeValue(rest, i, v, error)) return std::nullopt;
            double d = 0;
            if (!ParseDouble(v, d) || d <= 0 || d > kMaxRunSeconds) {
                error = "--seconds needs a number of seconds > 0 and <= 1e7, got \"" + v + "\"";
                return std::nullopt;
            }
            o.seconds = d;
        } else if (a == "--hints") {
            o.hints = true;
        } else if (a == "--rewards") {
            o.rewards = true;
        } else if (a == "--autoplay") {
            if (!TakeValue(rest, i, v, error)) return std::nullopt;
            double d = 0;
            // Read as a double, so "1e3" works as 1000, while 2.5 differs from its floor and is
            // refused. The upper bound keeps the cast to int in range.
            if (!ParseDouble(v, d) || d < 1 || d > 100000000 || d != std::floor(d)) {
                error = "--autoplay needs a number of levels > 0, got \"" + v + "\"";
                return std::nullopt;
            }
            o.autoplay = static_cast<int>(d);
        } else if (a == "--explore") {
            if (!TakeValue(rest, i, v, error)) return std::nullopt;
            double d = 0;
            // Minutes are held against a limit in seconds: 100000 minutes make 6e6 seconds and
            // pass, 200000 make 1.2e7 and fail.
            if (!ParseDouble(v, d) || d <= 0 || d * 60 > kMaxRunSeconds) {
                error = "--explore needs a number of virtual minutes > 0, got \"" + v + "\"";
                return std::nullopt;
            }
            o.explore = d;
        } else if (a == "--replay") {
            if (!TakeValue(rest, i, v, error)) return std::nullopt;
            if (v.empty()) {
                error = "--replay needs a file, got \"\"";
                return std::nullopt;
            }
            o.replayOut = v;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    o.start.rest.clear();
    // The combination checks wait for the end of the loop, so flags may come in any order:
    // "--hints --autoplay 5" passes.
    if (o.autoplay && !o.script.empty()) {
        error = "--autoplay and --script cannot both be given";
        return std::nullopt;
    }
    if (o.hints && !o.autoplay) {
        error = "--hints needs --autoplay";
        return std::nullopt;
    }
    if (o.rewards && !o.autoplay) {
        error = "--rewards needs --autoplay";
        return std::nullopt;
    }
    // Hints and rewards need no mention: without --autoplay they have already failed above, and
    // with it this test refuses them.
    if (o.explore && (o.autoplay || !o.script.empty() || o.seconds || o.start.frames)) {
        error = "--explore runs by itself: it takes no --autoplay, --script, --seconds or --frames";
        return std::nullopt;
    }
    // An empty replayOut can only mean the flag was absent, as the loop refuses an empty name.
    if (!o.replayOut.empty() && !o.explore) {
        error = "--replay goes with --explore";
        return std::nullopt;
    }
    // Either one sets the length of the run, so both together are refused even when they agree, as
    // 2 seconds and 120 frames would.
    if (o.seconds && o.start.frames) {
        error = "--seconds and --frames cannot both be given";
        return std::nullopt;
    }
    return o;
}

}  // namespace sw::headless
