// The shared flags' parser.
#include "platform/backend/options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace sw {
namespace {

// Turns a run's arguments into StartOptions in one left-to-right pass. ParseStartOptions splits
// each "--" argument at its "=", stores the shared flags and leaves the others in `rest`; a value
// comes from the same argument or, through TakeValue, from the next. Numbers go through
// ParseWhole's range check, and the first bad value ends the pass with `error` set. FindAssets
// stands apart and probes the disk for a default asset root.
bool ParseWhole(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    // Digits only: strtoull alone would take leading spaces and a sign, and wrap "-1" to a huge
    // number.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // A number too long for 64 bits sets errno. `hi` must not be negative, as it is compared
    // unsigned.
    if (errno != 0 || *end != '\0' || v > static_cast<unsigned long long>(hi)) return false;
    out = static_cast<int64_t>(v);
    return out >= lo;
}

}  // namespace

const char* SharedUsage() {
    return "  --assets DIR       asset root (default: ./assets, else the one beside the executable)\n"
           "  --data DIR         folder of the player's store (created when missing; default: the user's "
           "own)\n"
           "  --level N          start at level N; without --data, in a fresh temporary store\n"
           "  --trace FILE       JSON-lines trace of what happens; - for stdout\n"
           "  --frames N         quit after N frames\n"
           "  --seed N           seed of the game's random generator\n"
           "  --ads SETTINGS     the simulated ad network: off, or fill=0.9,latency=1.5,fail=0.02,video=15,\n"
           "                     "
           "inter=5,close=2,retry=5,pacing=45,grace=60,reward=before|after,autoclose=0|1\n"
           "                     (pacing: seconds between two interstitials; grace: none so early in a first "
           "run)\n"
           "  --help             this text\n";
}

// Leaves `i` on the value, so the caller's own ++i moves on to the next flag.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i], value;
        bool inlineValue = false;
        // Only the first "=" splits: --ads=fill=0.9 gives the flag --ads and the value fill=0.9.
        if (flag.rfind("--", 0) == 0)
            if (auto eq = flag.find('='); eq != std::string::npos) {
                value = flag.substr(eq + 1);
                flag.resize(eq);
                inlineValue = true;
            }
        // Tested after the split, so the "--help=" that QueryArgs makes counts too. Parsing goes
        // on, and a later bad value still fails.
        if (flag == "--help" || flag == "-h") {
            o.help = true;
            continue;
        }
        static const char* const kShared[] = {"--assets", "--data", "--level", "--trace",
                                              "--frames", "--seed", "--ads"};
        bool shared = false;
        for (const char* k : kShared) shared = shared || flag == k;
        if (!shared) {
            // The argument as given, not `flag`, which has lost its inline value by now.
            o.rest.push_back(args[i]);
            continue;
        }
        // Asks inlineValue, not value.empty(): "--data=" must fail as an empty folder instead of
        // swallowing the next argument.
        if (!inlineValue && !TakeValue(args, i, value, error)) return false;
        auto bad = [&](const char* what) {
            error = flag + " needs " + what + ", got \"" + value + "\"";
            return false;
        };
        int64_t n = 0;
        if (flag == "--assets") {
            if (value.empty()) return bad("a folder");
            o.assets = value;
        } else if (flag == "--data") {
            if (value.empty()) return bad("a folder");
            o.data = value;
        } else if (flag == "--trace") {
            if (value.empty()) return bad("a file or -");
            o.trace = value;
        } else if (flag == "--ads") {
            if (value.empty()) return bad("the ad network's settings (off, or fill=..,latency=..)");
            o.ads = value;
        } else if (flag == "--level") {
            if (!ParseWhole(value, 0, 1000000000, n)) return bad("a level number >= 0");
            // The limit of 1000000000 keeps this cast within a 32-bit int.
            o.level = static_cast<int>(n);
        } else if (flag == "--frames") {
            if (!ParseWhole(value, 1, INT64_MAX, n)) return bad("a whole number of frames > 0");
            o.frames = n;
        } else if (flag == "--seed") {
            if (!ParseWhole(value, 0, INT64_MAX, n)) return bad("a whole number >= 0");
            o.seed = static_cast<uint64_t>(n);
        }
    }
    return true;
}

std::string FindAssets(const std::string& exeDir) {
#ifdef __EMSCRIPTEN__
    (void)exeDir;
    return "";  // the page names the archive's asset root
#else
    namespace fs = std::filesystem;
    // With an error code, a folder that cannot be read counts as no root instead of throwing.
    std::error_code ec;
    // BuildSettings marks a real asset root, not any folder of that name.
    auto isRoot = [&ec](const fs::path& p) {
        return fs::is_regular_file(p / "Scenes" / "BuildSettings.json", ec);
    };
    if (isRoot("assets")) return "assets";
    if (exeDir.empty()) return "";
    fs::path dir = exeDir;
    // Looks in exeDir and three parents. The counter is what ends an absolute path, since the
    // parent of "/" is "/" and never empty.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
        for (const char* rel : {"assets", "share/stackway/assets"})
            if (isRoot(dir / rel)) return (dir / rel).string();
    return "";
#endif
}

}  // namespace sw
