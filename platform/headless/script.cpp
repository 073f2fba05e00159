// Input script parser.
#include "platform/headless/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/input/input.h"
#include "platform/headless/headless_options.h"

namespace sw::headless {
namespace {

// Reads a script into timed commands and hands them out as the run's clock reaches them. Parse
// keeps a clock that only wait moves and stamps the other commands with it: "wait 1", "swipe up",
// "wait 0.5", "tap 540 960" give a swipe at 1.0, a tap at 1.5 and a duration of 1.5. Load feeds
// Parse from a file, and TakeDue walks the result in order. Arguments are checked here but stay
// text, so converting them is left to whoever runs the command.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

// Tells only whether the word is a valid boolean, not which one it is.
bool ParseBool(const std::string& s) {
    return s == "true" || s == "false";
}

}  // namespace

// Spells each kind as Parse reads it, so the verb, a space and arg make a script line again. There
// is no kind for wait, which leaves no command behind.
const char* VerbOf(ScriptCommand::Kind k) {
    switch (k) {
        case ScriptCommand::Kind::Swipe:
            return "swipe";
        case ScriptCommand::Kind::Key:
            return "key";
        case ScriptCommand::Kind::Tap:
            return "tap";
        case ScriptCommand::Kind::Look:
            return "look";
        case ScriptCommand::Kind::Focus:
            return "focus";
        case ScriptCommand::Kind::Pause:
            return "pause";
        case ScriptCommand::Kind::TimeScale:
            return "timescale";
        case ScriptCommand::Kind::Ad:
            return "ad";
        case ScriptCommand::Kind::Resize:
            return "resize";
        case ScriptCommand::Kind::Restart:
            return "restart";
    }
    return "?";
}

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& fileName,
                                              std::string& error) {
    InputScript script;
    double clock = 0;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so a message names the line being read when it fails.
    auto fail = [&](const std::string& msg) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + msg;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // A hash cuts the line wherever it stands, even inside an argument. Blank and comment
        // lines are skipped but still counted.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::string verb, arg, extra;
        if (!(words >> verb)) continue;
        words >> arg;
        // A second word is accepted only as the Y of a point, so an object path containing a space
        // fails here.
        if (verb == "tap" && (words >> extra)) {
            // tap X Y: a point in reference units; both must be numbers.
            double x, y;
            if (!ParseNumber(arg, x) || !ParseNumber(extra, y))
                return fail("tap takes an object path, Type.field, or X Y in reference units, got \"" + arg +
                            " " + extra + "\"");
            // The pair travels as one argument, "540 960". The third word, if there is one, is
            // then caught by the check for extra text below.
            arg += " " + extra;
            extra.clear();
        }
        if (verb == "resize" && (words >> extra)) {
            double w, h;
            if (!ParseNumber(arg, w) || !ParseNumber(extra, h) || w < 1 || h < 1 || w > 16384 || h > 16384 ||
                w != std::floor(w) || h != std::floor(h))
                return fail("resize takes a width and a height in whole pixels from 1 to 16384, got \"" +
                            arg + " " + extra + "\"");
            arg += " " + extra;
            extra.clear();
        }
        if (words >> extra)
            return fail("unexpected text after \"" + verb + " " + arg + "\": \"" + extra + "\"");
        // Handled before the empty-argument check, because restart is the one verb that must stand
        // alone.
        if (verb == "restart") {
            if (!arg.empty()) return fail("restart takes no argument, got \"" + arg + "\"");
            script.commands_.push_back({ScriptCommand::Kind::Restart, clock, "", lineNo});
            continue;
        }
        if (arg.empty()) return fail("\"" + verb + "\" needs an argument");
        // The kind starts as Swipe, so the swipe branch only checks its direction while the other
        // stored verbs overwrite it.
        ScriptCommand cmd{ScriptCommand::Kind::Swipe, clock, arg, lineNo};
        if (verb == "wait") {
            double s;
            if (!ParseNumber(arg, s) || s < 0)
                return fail("wait needs a number of seconds >= 0, got \"" + arg + "\"");
            // The limit holds for the sum of the waits: after "wait 6e6", a second one would reach
            // 1.2e7 and fails.
            if (clock + s > kMaxRunSeconds)
                return fail("the script runs past 1e7 seconds at \"wait " + arg + "\"");
            clock += s;
            continue;
        } else if (verb == "swipe") {
            if (SwipeDirection d; !SwipeFromName(arg, d))
                return fail("swipe direction must be up, down, left or right, got \"" + arg + "\"");
        } else if (verb == "key") {
            if (KeyFromName(arg) == Key::None) return fail("unknown key \"" + arg + "\"");
            cmd.kind = ScriptCommand::Kind::Key;
        } else if (verb == "tap") {
            cmd.kind = ScriptCommand::Kind::Tap;
        } else if (verb == "look") {
            cmd.kind = ScriptCommand::Kind::Look;
        } else if (verb == "focus" || verb == "pause") {
            if (!ParseBool(arg)) return fail(verb + " needs true or false, got \"" + arg + "\"");
            cmd.kind = verb == "focus" ? ScriptCommand::Kind::Focus : ScriptCommand::Kind::Pause;
        } else if (verb == "ad") {
            if (arg != "watch" && arg != "close") return fail("ad needs watch or close, got \"" + arg + "\"");
            cmd.kind = ScriptCommand::Kind::Ad;
        } else if (verb == "resize") {
            // Only the two-number branch above puts a space into arg, so its absence means the
            // height was left out.
            if (arg.find(' ') == std::string::npos)
                return fail("resize takes a width and a height, got \"" + arg + "\"");
            cmd.kind = ScriptCommand::Kind::Resize;
        } else if (verb == "timescale") {
            double s;
            // A float carries the value: 0 (stopped) or 1e-6 to 100.
            if (!ParseNumber(arg, s) || s < 0 || s > 100 || (s > 0 && s < 1e-6))
                return fail("timescale needs 0 or a number from 0.000001 to 100, got \"" + arg + "\"");
            cmd.kind = ScriptCommand::Kind::TimeScale;
        } else {
            return fail("unknown command \"" + verb +
                        "\" (wait, swipe, key, tap, look, focus, pause, timescale, ad, resize, restart)");
        }
        script.commands_.push_back(cmd);
    }
    // Waits after the last command count too, so a script can ask for time to pass at its end.
    script.duration_ = clock;
    return script;
}

// The path doubles as the name in parse errors. An empty file is no error and gives a script
// without commands.
std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot open script file";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str(), path, error);
}

// Moves next_ past what it returns, so each command is handed out once. Stopping at the first one
// not yet due is enough because waits are never negative and times never fall; a late call returns
// several, in file order.
std::vector<ScriptCommand> InputScript::TakeDue(double now) {
    std::vector<ScriptCommand> due;
    // A small tolerance so a command at t=1.0 fires on the frame whose clock reads 0.99999.
    while (next_ < commands_.size() && commands_[next_].at <= now + 1e-9) due.push_back(commands_[next_++]);
    return due;
}

}  // namespace sw::headless
