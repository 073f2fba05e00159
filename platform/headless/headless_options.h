// Command-line options of `stackway --headless`: the shared flags plus the
// script and the run's length. A bad argument is a usage error that names it;
// the caller prints it and exits 2.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/options.h"

namespace sw::headless {

// The longest run asked for in virtual seconds (--seconds, a script's waits): beyond
// it the frame count would leave a 64-bit integer at any frame rate worth having.
inline constexpr double kMaxRunSeconds = 1e7;

struct HeadlessOptions {
    StartOptions start;             // --assets, --data, --level, --trace, --frames, --seed, --ads
    std::string script;             // input script file
    std::optional<double> seconds;  // virtual seconds to run, instead of --frames
    bool hints = false;             // the bot takes its moves from the hint button
    bool rewards = false;           // the bot spends and earns too (platform/headless/autoplay.h)
    std::optional<int> autoplay;    // levels for the autoplay bot to win (platform/headless/autoplay.h)
    std::optional<double> explore;  // virtual minutes for the random explorer (platform/headless/explorer.h)
    std::string replayOut;          // --replay FILE: where the explorer writes its script on a finding
};

// Parses the arguments (--headless may appear among them and is skipped).
// On error returns nullopt and sets `error` to one line naming the argument.
std::optional<HeadlessOptions> ParseHeadlessArgs(const std::vector<std::string>& args, std::string& error);

// The usage text, one option per line.
std::string HeadlessUsage(const std::string& program);

}  // namespace sw::headless
