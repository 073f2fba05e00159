// Headless option parser.
#include "platform/headless/headless_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sw::headless {
namespace {

bool ParseInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

}  // namespace

std::string HeadlessUsage(const std::string& program) {
    return "usage: " + program +
           " --headless [options]\n"
           "  --assets DIR     asset root (default: the assets folder next to the sources)\n"
           "  --data DIR       folder for the preference store (created when missing)\n"
           "  --seed N         seed of the game's random generator (default 1)\n"
           "  --level N        start at level N (sets the unlocked level before the home scene spawns)\n"
           "  --script FILE    timed inputs: wait S, swipe up|down|left|right, key NAME, tap PATH,\n"
           "                   focus true|false, pause true|false, timescale X, ad watch|close\n"
           "  --seconds S      virtual seconds to run (default: the script's length + 3, or 5)\n"
           "  --frames N       frames to run instead (60 per virtual second)\n"
           "  --trace FILE     JSON-lines trace of the run; - for stdout\n"
           "  --ads SETTINGS       the simulated ad network: off, or fill=0.9,latency=1.5,fail=0.02,video=15,\n"
           "                   inter=5,close=2,retry=5,reward=before|after,autoclose=0|1\n"
           "  --autoplay N     play N levels by itself with the solver's swipes; exits 3 with the reason\n"
           "                   when it cannot go on\n"
           "  --help           this text\n";
}

std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error) {
    HeadlessOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") continue;
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        static const char* const kWithValue[] = {"--assets", "--data", "--seed", "--level",
                                                 "--script", "--seconds", "--frames", "--trace", "--ads",
                                                 "--autoplay"};
        bool known = false;
        for (const char* k : kWithValue) known = known || a == k;
        if (!known) {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        const std::string& v = args[++i];
        auto bad = [&](const std::string& what) {
            error = a + " needs " + what + ", got \"" + v + "\"";
            return std::nullopt;
        };
        int64_t n = 0;
        double d = 0;
        if (a == "--assets") {
            if (v.empty()) return bad("a folder");
            o.assets = v;
        } else if (a == "--data") {
            if (v.empty()) return bad("a folder");
            o.data = v;
        } else if (a == "--script") {
            if (v.empty()) return bad("a file");
            o.script = v;
        } else if (a == "--ads") {
            o.ads = v;
        } else if (a == "--trace") {
            if (v.empty()) return bad("a file or -");
            o.trace = v;
        } else if (a == "--seed") {
            if (!ParseInt64(v, n) || n < 0) return bad("a whole number >= 0");
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--level") {
            if (!ParseInt64(v, n) || n < 0 || n > 1000000000) return bad("a level number >= 0");
            o.level = static_cast<int>(n);
        } else if (a == "--seconds") {
            if (!ParseDouble(v, d) || d <= 0 || d > kMaxRunSeconds) return bad("a number of seconds > 0 and <= 1e7");
            o.seconds = d;
        } else if (a == "--frames") {
            if (!ParseInt64(v, n) || n <= 0) return bad("a whole number of frames > 0");
            o.frames = n;
        } else if (a == "--autoplay") {
            if (!ParseInt64(v, n) || n <= 0 || n > 100000000) return bad("a number of levels > 0");
            o.autoplay = static_cast<int>(n);
        }
    }
    if (o.autoplay && !o.script.empty()) {
        error = "--autoplay and --script cannot both be given";
        return std::nullopt;
    }
    if (o.seconds && o.frames) {
        error = "--seconds and --frames cannot both be given";
        return std::nullopt;
    }
    return o;
}

}  // namespace sw::headless
