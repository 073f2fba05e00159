// Command-line options of `stackway --headless`, and their parser. A bad
// argument is a usage error that names it; the caller prints it and exits 2.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sw::headless {

// The longest run asked for in virtual seconds (--seconds, a script's waits): beyond
// it the frame count would leave a 64-bit integer at any frame rate worth having.
inline constexpr double kMaxRunSeconds = 1e7;

struct HeadlessOptions {
    std::string assets;           // asset root; empty: the built-in default
    std::string data;             // folder of the preference store (created when missing); empty: default
    std::optional<uint64_t> seed; // the game's random generator
    std::optional<int> level;     // LevelUnlock before the home scene spawns
    std::string script;           // input script file
    std::optional<double> seconds;  // virtual seconds to run
    std::optional<int64_t> frames;  // or frames to run
    std::string trace;            // trace file, "-" for stdout, empty for none
    std::string ads;              // the simulated ad network (admediation::ParseAdsSpec); empty: defaults
    std::optional<int> autoplay;  // levels for the autoplay bot to win (platform/headless/autoplay.h)
    bool help = false;
};

// Parses the arguments after --headless (which may appear among them and is skipped).
// On error returns nullopt and sets `error` to one line naming the argument.
std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error);

// The usage text, one option per line.
std::string HeadlessUsage(const std::string& program);

}  // namespace sw::headless
