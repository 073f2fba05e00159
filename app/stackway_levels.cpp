// stackway-levels: the authoring operations on level templates (validate, solve,
// check, stats, generate). Exit status: 0 fine, 1 a level failed, 2 bad usage.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/backend/options.h"
#include "tools/level_file.h"
#include "tools/level_set.h"
#include "tools/solver.h"

namespace fs = std::filesystem;
using namespace sw::tools;

namespace {

// Turns a command line into one run of the level tools: main picks the command, ParseArgs sorts
// the remaining arguments into an Args against that command's list of option names, and one
// handler converts the option texts and calls the solver, checker or generator. The handlers share
// no state; each builds its own TemplateCache from an asset root that comes from --assets, from
// the path of the level or folder, or from DefaultAssetRoot. Every handler returns the process's
// exit status, with unusable arguments going through UsageError, which yields 2. Reading, solving
// and generating failures yield 1.
constexpr const char* kMainUsage =
    "usage: stackway-levels COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  validate FILE...   derive the board fields of each level template and rewrite it in place\n"
    "  solve FILE         print a shortest winning sequence of swipes, or why there is none\n"
    "  check [DIR]        check templates Level0..Level74 in DIR (default: the asset root's Levels)\n"
    "  stats [DIR]        per level: tiles, pick-ups, shortest solution, measured difficulty\n"
    "  generate           write a seeded candidate level for a target difficulty\n"
    "\n"
    "Run 'stackway-levels COMMAND --help' for the options of a command.\n";

// Looked up with at(), which throws on an absent key, so each command accepted by the table in
// main needs an entry here under the same spelling.
const std::map<std::string, std::string> kUsage = {
    {"validate",
     "usage: stackway-levels validate [--assets DIR] FILE...\n"
     "  Reads each level template, refuses it with a message naming the file, object and field if it is\n"
     "  malformed, else writes obtances, sizeBoard, posBoard, posRoad, squareAdds, player and playerPos "
     "into\n"
     "  its LevelData (atomically; everything else stays as it was).\n"
     "  --assets DIR   asset root for nested templates (default: two folders above the file)\n"},
    {"solve",
     "usage: stackway-levels solve [--assets DIR] [--max-states N] FILE\n"
     "  Prints a shortest winning sequence (U D L R), or a plain statement why the level cannot be won.\n"
     "  Exit status 1 when it cannot be won.\n"},
    {"check",
     "usage: stackway-levels check [--assets DIR] [--max-states N] [DIR]\n"
     "  Checks that Level0..Level74 exist in DIR, load, keep the template invariants, carry current derived\n"
     "  fields, are solvable and never need more cubes than the avatar's column holds. One line per "
     "failure;\n"
     "  exit status 1 when any fails.\n"},
    {"stats",
     "usage: stackway-levels stats [--assets DIR] [--max-states N] [DIR]\n"
     "  One line per level: size, tiles, pick-ups, shortest solution length, reachable states, share of\n"
     "  dead-end states, number of shortest solutions and the difficulty score.\n"},
    {"generate",
     "usage: stackway-levels generate --out FILE [options]\n"
     "  Draws candidate levels from a seed and writes the one closest to the target difficulty.\n"
     "  --seed N        seed (default 1)            --target D     difficulty to aim for (default 10)\n"
     "  --width W       carving width (default 5)   --height H     carving height (default 6)\n"
     "  --segments N    slides of the designed solution (default 6)\n"
     "  --gap G         mean tiles between pick-ups, 0 for none (default 5)\n"
     "  --slack S       spare cubes (default 0)     --tries T      candidates to draw (default 40)\n"
     "  --name NAME     root name (default: the file name)\n"
     "  --assets DIR    asset root of the templates (default: ./assets, else the one beside the "
     "executable)\n"},
};

// Prints the message and then the matching help to stderr, and returns 2 so that callers can write
// "return UsageError(...)". An empty command selects the main usage; any other must be a key of
// kUsage, which is why main passes "" for a command it doesn't know.
int UsageError(const std::string& command, const std::string& message) {
    std::cerr << "stackway-levels" << (command.empty() ? "" : " " + command) << ": " << message << "\n";
    std::cerr << (command.empty() ? kMainUsage : kUsage.at(command));
    return 2;
}

// Progress on a terminal only, so logs and pipes stay clean.
Progress TerminalProgress() {
    // With stderr redirected the caller gets a default-constructed Progress instead of the
    // callback below.
    if (!isatty(STDERR_FILENO)) return {};
    return [](int done, int total, const std::string& label) {
        // done counts finished items from 0, so the label shows the one in progress: done 0 of 75
        // prints [1/75]. Once done reaches total the line is only erased, leaving the cursor at
        // its start for the results that follow.
        if (done >= total) {
            std::fprintf(stderr, "\r\033[K");
        } else {
            std::fprintf(stderr, "\r\033[K[%d/%d] %s", done + 1, total, label.c_str());
        }
        // The text carries no newline, so it is flushed explicitly to appear while the item is
        // still being worked on.
        std::fflush(stderr);
    };
}

// The asset root the game would use without --assets; empty when there is none.
std::string DefaultAssetRoot() {
    // /proc/self/exe links to the running executable. The error_code overload doesn't throw when
    // the link can't be read; it gives an empty path, and FindAssets then receives an empty folder
    // name.
    std::error_code ec;
    return sw::FindAssets(fs::read_symlink("/proc/self/exe", ec).parent_path().string());
}

constexpr const char* kNoAssets =
    "no asset folder found in the working folder or beside the executable; pass --assets DIR";

// The option keys are stored without their leading dashes and the values as raw text; each handler
// converts and range-checks what it uses. A repeated option keeps its last value, while positional
// arguments keep their order.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;
};

// Options take one value each (`--flag VALUE` or `--flag=VALUE`); false with `error`
// worded as the game's own parser words it.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& known, Args& out,
               std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Parsing carries on after --help, so a later unknown option still ends in a usage
            // error rather than the help text.
            out.help = true;
        } else if (a.rfind("--", 0) == 0) {
            std::string key = a.substr(2), value;
            const auto eq = key.find('=');
            // key is a without its two dashes, so an index in key is two lower than in a. For
            // "--seed=7" eq is 4, key shrinks to "seed", and the value starts at a[4 + 3], just
            // past the equals sign.
            if (eq != std::string::npos) key.resize(eq);
            if (std::find(known.begin(), known.end(), key) == known.end())
                return error = "unknown argument \"" + a + "\"", false;
            if (eq != std::string::npos)
                value = a.substr(eq + 3);
            else if (!sw::TakeValue(args, i, value, error))
                return false;
            out.options[key] = value;
        } else {
            // Only a double dash marks an option here, so "-x" lands among the positional
            // arguments and is judged by the handler.
            out.positional.push_back(a);
        }
    }
    return true;
}

// Accepts decimal text that strtoll consumes to its end: "12" passes, while "12x" stops at the x
// and is refused. The empty check is needed because strtoll would stop at the terminator of "" and
// look successful with 0. v is overwritten even when the result is false, so callers read it only
// after success.
bool ToNumber(const std::string& text, long long& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// The same whole-text rule as ToNumber, but with strtod's syntax, so "2.5" and "1e1" both pass.
bool ToDouble(const std::string& text, double& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// Shared by solve, check and stats. Without the option so keeps the limit it was constructed with,
// and that counts as success; 0 and negative numbers are refused before the cast to an unsigned
// type could turn them into huge limits.
bool MaxStates(const Args& a, SolveOptions& so, std::string& error) {
    if (auto it = a.options.find("max-states"); it != a.options.end()) {
        long long v = 0;
        if (!ToNumber(it->second, v) || v < 1)
            return error = "--max-states needs a whole number > 0, got \"" + it->second + "\"", false;
        so.maxStates = static_cast<size_t>(v);
    }
    return true;
}

// A failing file doesn't stop the run: the remaining files are still validated and rewritten, and
// the exit status is 1 if at least one failed.
int Validate(const Args& a) {
    if (a.positional.empty()) return UsageError("validate", "no level file given");
    int failed = 0;
    for (const std::string& file : a.positional) {
        // Without --assets the root depends on the file's own path, so files from different asset
        // trees can share one command line. That is why the template cache is built anew for each
        // file.
        std::string root = a.options.count("assets") ? a.options.at("assets") : AssetRootOf(file);
        TemplateCache templates(root);
        std::string error;
        if (!ValidateLevelFile(file, templates, error)) {
            std::cerr << error << "\n";
            ++failed;
        } else {
            std::cout << file << ": validated\n";
        }
    }
    return failed ? 1 : 0;
}

int SolveCommand(const Args& a) {
    if (a.positional.size() != 1) return UsageError("solve", "expected exactly one level file");
    SolveOptions so;
    std::string error;
    if (!MaxStates(a, so, error)) return UsageError("solve", error);
    const std::string& file = a.positional[0];
    TemplateCache templates(a.options.count("assets") ? a.options.at("assets") : AssetRootOf(file));
    LevelFile level;
    // An unreadable or malformed level exits with 1, not 2, because the command line itself was
    // fine.
    if (!ReadLevelFile(file, templates, level, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    SolveResult r = Solve(level.Spawn(), so);
    if (r.status == SolveResult::Status::Solved) {
        // Only the moves go to stdout; the figures go to stderr, so a pipe receives just the
        // sequence.
        std::cout << SolutionText(r.solution) << "\n";
        std::cerr << r.solution.size() << " moves; " << r.states << " states, largest stack " << r.maxStack
                  << "\n";
        return 0;
    }
    // GaveUp means the search ended without an answer, so it is worded as undecided and not as
    // proof that the level can't be won. Both cases exit with 1.
    std::cout << file << ": " << (r.status == SolveResult::Status::GaveUp ? "undecided: " : "cannot be won: ")
              << r.reason << "\n";
    return 1;
}

// Returns the levels folder and sets root to the asset root that goes with it. Callers must test
// error, not the returned text, since a missing folder is still returned by name. error is never
// cleared here, so it has to be empty on entry.
std::string LevelsDir(const Args& a, const std::string& command, std::string& root, std::string& error) {
    if (a.positional.size() > 1) {
        error = "expected at most one folder";
        return {};
    }
    std::string dir = a.positional.empty() ? "" : a.positional[0];
    // An explicit --assets fixes the root even when DIR is given too, so levels outside the asset
    // tree can be checked against its templates.
    if (a.options.count("assets")) {
        root = a.options.at("assets");
        if (dir.empty()) dir = (fs::path(root) / "Levels").string();
    } else if (!dir.empty()) {
        // The root is taken as the folder above DIR. The path is made absolute first because a
        // bare relative name such as "Levels" has no parent to take.
        root = fs::absolute(fs::path(dir)).lexically_normal().parent_path().string();
    } else {
        root = DefaultAssetRoot();
        if (root.empty()) {
            error = kNoAssets;
            return {};
        }
        dir = (fs::path(root) / "Levels").string();
    }
    if (!fs::is_directory(dir)) error = "no such folder: " + dir;
    (void)command;
    return dir;
}

// Failures go to stdout, one per line, while the note, the totals and the time go to stderr. A
// note alone doesn't affect the exit status, which follows from the failures.
int Check(const Args& a) {
    SolveOptions so;
    std::string root, error;
    if (!MaxStates(a, so, error)) return UsageError("check", error);
    std::string dir = LevelsDir(a, "check", root, error);
    if (!error.empty()) return UsageError("check", error);
    TemplateCache templates(root);
    auto t0 = std::chrono::steady_clock::now();
    CheckReport report = CheckLevels(dir, templates, so, TerminalProgress());
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!report.note.empty()) std::cerr << "note: " << report.note << "\n";
    for (const std::string& f : report.failures) std::cout << f << "\n";
    std::cerr << report.levels.size() << " levels loaded, " << report.failures.size() << " failures, "
              << report.statesExplored << " states explored in " << secs << " s\n";
    return report.failures.empty() ? 0 : 1;
}

// Runs the same CheckLevels pass as Check but prints its per-level figures. Here the table owns
// stdout, so the failures go to stderr, the reverse of Check; the exit status follows the same
// rule.
int Stats(const Args& a) {
    SolveOptions so;
    std::string root, error;
    if (!MaxStates(a, so, error)) return UsageError("stats", error);
    std::string dir = LevelsDir(a, "stats", root, error);
    if (!error.empty()) return UsageError("stats", error);
    TemplateCache templates(root);
    CheckReport report = CheckLevels(dir, templates, so, TerminalProgress());
    std::printf("%-6s %-6s %5s %7s %6s %8s %6s %9s %10s\n", "level", "size", "tiles", "pickups", "moves",
                "states", "dead", "shortest", "difficulty");
    for (const LevelStats& s : report.levels) {
        // A level without a found solution still gets its row, with "-" under moves.
        bool ok = s.solve.status == SolveResult::Status::Solved;
        // The field widths repeat those of the header: "%2dx%-3d" fills the 6 columns of size, and
        // "%5.1f%%" the 6 of dead. Change both formats together.
        std::printf("%-6d %2dx%-3d %5d %7d %6s %8zu %5.1f%% %9.0f %10.2f\n", s.number, s.width, s.height,
                    s.tiles, s.pickups, ok ? std::to_string(s.solve.solution.size()).c_str() : "-",
                    s.solve.states, 100.0 * s.solve.DeadShare(), s.solve.shortestCount, s.difficulty);
    }
    for (const std::string& f : report.failures) std::cerr << f << "\n";
    return report.failures.empty() ? 0 : 1;
}

// Checks every option before the templates are loaded, and writes the file only after a level has
// been generated, so a refused option or a failed generation leaves an existing output file
// untouched.
int Generate(const Args& a) {
    if (!a.positional.empty()) return UsageError("generate", "unknown argument \"" + a.positional[0] + "\"");
    if (!a.options.count("out")) return UsageError("generate", "--out FILE is required");
    GenerateOptions o;
    const std::string out = a.options.at("out");
    // Without --name the root is called after the output file, less folder and extension:
    // "out/Level80.json" gives "Level80".
    o.name = a.options.count("name") ? a.options.at("name") : fs::path(out).stem().string();
    // One row per whole-number option: its name, the field of o it fills and its smallest accepted
    // value. slot points into o, so the loop writes straight into the options handed to
    // GenerateLevel.
    struct IntOpt {
        const char* key;
        int* slot;
        int min;
    };
    for (IntOpt io :
         {IntOpt{"width", &o.width, 1}, IntOpt{"height", &o.height, 1}, IntOpt{"segments", &o.segments, 1},
          IntOpt{"gap", &o.gap, 0}, IntOpt{"slack", &o.slack, 0}, IntOpt{"tries", &o.tries, 1}}) {
        // An absent option keeps the default that GenerateOptions gave the field.
        if (!a.options.count(io.key)) continue;
        long long v = 0;
        // The upper bound applies to the long long, before the narrowing below, so the cast to int
        // can't change the value.
        if (!ToNumber(a.options.at(io.key), v) || v < io.min || v > 100000)
            return UsageError("generate", std::string("--") + io.key +
                                              " needs a whole number >= " + std::to_string(io.min) +
                                              ", got \"" + a.options.at(io.key) + "\"");
        *io.slot = static_cast<int>(v);
    }
    if (o.width * o.height > 400) return UsageError("generate", "--width x --height is limited to 400 cells");
    if (a.options.count("seed")) {
        long long v = 0;
        // Negative seeds are refused here because the cast to an unsigned type would wrap them
        // into large ones.
        if (!ToNumber(a.options.at("seed"), v) || v < 0)
            return UsageError("generate",
                              "--seed needs a whole number >= 0, got \"" + a.options.at("seed") + "\"");
        o.seed = static_cast<std::uint64_t>(v);
    }
    if (a.options.count("target") && !ToDouble(a.options.at("target"), o.target))
        return UsageError("generate", "--target needs a number, got \"" + a.options.at("target") + "\"");
    // The templates are the game's, wherever the candidate is written.
    const std::string root = a.options.count("assets") ? a.options.at("assets") : DefaultAssetRoot();
    if (root.empty()) return UsageError("generate", kNoAssets);
    TemplateCache templates(root);
    std::string note;
    // The capacity comes from the templates and not from an option, so candidates are drawn for
    // the column those templates define.
    o.capacity = ColumnCapacity(templates, note);
    GeneratedLevel level;
    std::string error;
    if (!GenerateLevel(o, templates, level, error, TerminalProgress())) {
        std::cerr << "stackway-levels generate: " << error << "\n";
        return 1;
    }
    if (!WriteFileAtomic(out, FormatJson(level.doc), error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const LevelStats& s = level.stats;
    std::printf("%s: %dx%d, %d tiles, %d pick-ups, %zu moves, %zu states, %.1f%% dead, difficulty %.2f\n",
                out.c_str(), s.width, s.height, s.tiles, s.pickups, s.solve.solution.size(), s.solve.states,
                100.0 * s.solve.DeadShare(), s.difficulty);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Guards the read of argv[1] below.
    if (argc < 2) return UsageError("", "no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kMainUsage;
        return 0;
    }
    // The option names each command accepts. ParseArgs refuses any other name, so a new option
    // must be listed here as well as read in its handler.
    static const std::map<std::string, std::vector<std::string>> options = {
        {"validate", {"assets"}},
        {"solve", {"assets", "max-states"}},
        {"check", {"assets", "max-states"}},
        {"stats", {"assets", "max-states"}},
        {"generate",
         {"assets", "out", "name", "seed", "target", "width", "height", "segments", "gap", "slack", "tries"}},
    };
    auto known = options.find(command);
    if (known == options.end())
        return UsageError(
            "", (command.rfind('-', 0) == 0 ? "unknown argument \"" : "unknown command \"") + command + "\"");
    Args args;
    std::string error;
    if (!ParseArgs(std::vector<std::string>(argv + 2, argv + argc), known->second, args, error))
        return UsageError(command, error);
    // Help is answered before the handler checks its required arguments, so "solve --help" works
    // without a FILE.
    if (args.help) {
        std::cout << kUsage.at(command);
        return 0;
    }
    if (command == "validate") return Validate(args);
    if (command == "solve") return SolveCommand(args);
    if (command == "check") return Check(args);
    if (command == "stats") return Stats(args);
    // Generate is the fall-through for the one name left after the lookup above. A command added
    // to the table needs its own test before this line, or it would run Generate.
    return Generate(args);
}
