// The command-line flags every backend shares, and their one parser. Flags
// only one backend knows (the window's --size, the headless --script) are left
// in `rest`, in order, for that backend to read; the web page's query string
// (?level=3&data=e2e) is read through the same parser.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sw {

struct StartOptions {
    std::string assets;        // asset root; empty: FindAssets()
    std::string data;          // folder of the player's store (created when missing); empty: the user's own
    std::optional<int> level;  // start at this level (written into the store before the home scene spawns)
    std::string trace;         // JSON-lines trace: a file, "-" for stdout; empty: none
    std::optional<int64_t> frames;  // quit after this many frames
    std::optional<uint64_t> seed;   // the game's random generator
    std::string ads;                // the simulated ad network's settings, as given (read by the ads layer)
    bool help = false;
    std::vector<std::string> rest;  // everything else, for the backend
};

// Reads the shared flags; `--flag VALUE` and `--flag=VALUE` are both accepted.
// False with `error` naming the flag and the bad value; an argument no flag
// claims goes to `rest` untouched (the backend reports it if it does not know it).
bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& out, std::string& error);

// Takes the value of `flag` from a backend's remaining arguments: false with `error`
// when the flag is last. Shared so every backend words its errors alike.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error);

// The usage lines of the shared flags, one per flag.
const char* SharedUsage();

// The asset root to use without --assets: "assets" in the working folder, else the
// one beside the executable or up to three folders above it, as "assets" (a source
// tree) or "share/stackway/assets" (an install, or a build folder). Empty when none.
std::string FindAssets(const std::string& exeDir);

}  // namespace sw
