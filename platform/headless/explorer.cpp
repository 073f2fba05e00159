// The random explorer: actions, the invariants and the replay script.
#include "platform/headless/explorer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_system.h"
#include "game/assembly/game_invariants.h"
#include "platform/headless/headless_game.h"
#include "platform/headless/session.h"
#include "sdk/admediation/admediation.h"

namespace sw::headless {
namespace {

// Plays a seeded random run and writes it down as a script while it plays. BeforeFrame draws an
// action when its pause is over, and Run both appends it to the script and executes that same text
// through RunCommand. After the frame, AfterFrame checks the invariants and whether there is
// anything to press; the first break stays in the result and makes done() true. Explore owns the
// loop and its order of frame, checks, restart; Finish must follow the loop to fill in the script
// and the found flag.
constexpr double kStuckCheckEvery = 0.5;  // virtual seconds between two looks for something to press

// Two shapes of screen, in pixels: a phone held upright and turned.
constexpr int kPortrait[2] = {720, 1280};
constexpr int kLandscape[2] = {1280, 720};

const char* const kKeys[] = {"escape", "enter", "up", "down", "left", "right", "s", "r", "m"};
const char* const kSwipes[] = {"up", "down", "left", "right"};

// The session and the log hold callbacks that capture this, so the object must stay in place and
// alive while the session runs frames.
class Explorer {
public:
    Explorer(Session& session, const HeadlessOptions& o)
        : session_(session), rng_(o.start.seed.value_or(1)), end_(o.explore.value_or(1) * 60) {
        std::string flags = " --seed " + std::to_string(o.start.seed.value_or(1));
        if (!o.start.ads.empty()) flags += " --ads " + o.start.ads;
        if (o.start.level) flags += " --level " + std::to_string(*o.start.level);
        // These are three lines, which is why line_ starts at 3; a header line added here must be
        // counted there too.
        script_ << "# stackway --headless --explore " << *o.explore << flags << "\n"
                << "# replays with: stackway --headless --data EMPTY_FOLDER" << flags
                << " --script THIS_FILE\n"
                << "# (an empty data folder each time, the store is part of the run)\n";
        session.AddBeforeFrame([this](double t) { BeforeFrame(t); });
        session.OnStarted([this] { Started(); });
        logLine_ = Log::onLine().Connect([this](LogLevel level, const std::string& message) {
            if (level == LogLevel::Error) Fail("an error was logged: " + message);
        });
    }

    bool done() const { return !result_.finding.empty() || now_ >= end_; }
    ExploreResult& result() { return result_; }

    // The checks that need the frame run to its end, before any restart.
    void AfterFrame() {
        // Counted even when the run is already done, so the frame of the break is included and
        // zero frames means the game never ran one.
        ++result_.figures.frames;
        if (done()) return;
        game_.AfterFrame(now_);
        Absorb();
        if (now_ >= nextStuckCheck_) {
            nextStuckCheck_ = now_ + kStuckCheckEvery;
            // Playable() is asked first, so the UI is only laid out when the board gives nothing
            // to do. With the last action possible at 10.0, a look at 40.0 still passes and one at
            // 40.5 fails.
            if (game_.Playable() || !UI::Pressables(UI::Refresh()).empty())
                lastActionable_ = now_;
            else if (now_ - lastActionable_ > stuck_)
                Fail("stuck: nothing to press and no playable board for " +
                     std::to_string(static_cast<int>(stuck_)) + " virtual seconds");
        }
    }

    void Finish() {
        result_.figures.ledger = game_.ledgerEntries();
        result_.figures.wins = game_.wins();
        if (!result_.finding.empty()) {
            result_.found = true;
            script_ << "# " << result_.finding << "\n";
        }
        result_.script = script_.str();
    }

private:
    // [ACTIONS] -----------------------------------------------------------

    void BeforeFrame(double t) {
        // Time and frame are noted before the early return, because Fail stamps a finding with
        // them in frames without input as well.
        now_ = t;
        frame_ = session_.frames() + 1;
        if (t < nextAction_ || done()) return;
        // Each draw advances the one generator, so adding, dropping or reordering a draw changes
        // the rest of the run for every seed.
        nextAction_ = t + Pause();
        const bool ad =
            sw::admediation::AdMediation::Showing().kind != sw::admediation::ShowState::Kind::None;
        // The bounds are running sums in percent: 45 taps, 5 random points, 22 swipes, 17 keys, 6
        // ad actions, 3 turns, 2 restarts. A draw of 93 is an ad action, and passes without input
        // when no ad shows.
        const double r = Uniform(0, 100);
        if (r < 45) {
            if (!TapPressable()) Swipe();
        } else if (r < 50) {
            // Taps are written in reference units, not pixels: at width 720 and scale 1.5, x is
            // drawn from 0 to 480.
            const float scale = UI::ReferenceScale();
            Run(ScriptCommand::Kind::Tap,
                Point(Uniform(0, Screen::width / scale), Uniform(0, Screen::height / scale)));
            ++result_.figures.misses;
        } else if (r < 72) {
            Swipe();
        } else if (r < 89) {
            const char* key = kKeys[Below(std::size(kKeys))];
            // The invariants hear of the key before it is pressed, so that a coin change it brings
            // already has its cause.
            if (std::string(key) == "s") game_.CheatKeyPressed();
            Run(ScriptCommand::Kind::Key, key);
            ++result_.figures.keys;
        } else if (r < 95) {
            if (!ad) return;
            Run(ScriptCommand::Kind::Ad, Below(2) ? "watch" : "close");
            ++result_.figures.adActions;
        } else if (r < 98) {
            landscape_ = !landscape_;
            const int* size = landscape_ ? kLandscape : kPortrait;
            Run(ScriptCommand::Kind::Resize, std::to_string(size[0]) + " " + std::to_string(size[1]));
            ++result_.figures.resizes;
        } else {
            // This only asks for the restart; Explore carries it out after the frame and its
            // checks.
            Run(ScriptCommand::Kind::Restart, "");
            ++result_.figures.restarts;
        }
    }

    // Mostly quick taps, now and then a player who looks away.
    double Pause() { return Below(10) == 0 ? Uniform(2, 8) : Uniform(0.05, 1.2); }

    bool TapPressable() {
        const std::vector<Pressable> pressable = UI::Pressables(UI::Refresh());
        if (pressable.empty()) return false;
        const Pressable& p = pressable[Below(pressable.size())];
        const float scale = UI::ReferenceScale();
        // The tap goes by point alone; the widget's path is just a note for whoever reads the
        // script.
        Run(ScriptCommand::Kind::Tap, Point(p.center.x / scale, p.center.y / scale), UI::PathOf(p.object));
        ++result_.figures.taps;
        return true;
    }

    void Swipe() {
        Run(ScriptCommand::Kind::Swipe, kSwipes[Below(std::size(kSwipes))]);
        ++result_.figures.swipes;
    }

    static std::string Point(double x, double y) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.2f", x, y);
        return text;
    }

    // Writes the command into the script, then feeds it exactly as the script would.
    void Run(ScriptCommand::Kind kind, const std::string& arg, const std::string& note = "") {
        // The wait is rounded down, so the replay's clock reaches this frame and not the one before.
        char wait[32];
        // With the script's clock at 1.0 and now_ at 1.23456, the wait is 0.2345; the lost 0.00006
        // is part of the next difference, so rounding does not add up over the run.
        std::snprintf(wait, sizeof wait, "%.4f", std::floor((now_ - scriptClock_) * 1e4) / 1e4);
        // Adds the number read back from the text, because a replay sums what is written and not
        // what was computed.
        scriptClock_ += std::strtod(wait, nullptr);
        ++line_;
        script_ << "wait " << wait << "\n";
        ++line_;
        script_ << VerbOf(kind) << (arg.empty() ? "" : " ") << arg;
        if (!note.empty()) script_ << "  # " << note;
        script_ << "\n";
        RunCommand({kind, scriptClock_, arg, line_}, session_);
    }

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // n must not be 0, as the remainder would be undefined; TapPressable returns early on an empty
    // list for this reason.
    size_t Below(size_t n) { return static_cast<size_t>(rng_() % n); }

    // [INVARIANTS] --------------------------------------------------------

    void Started() {
        // Runs at the first start and at each restart. Resetting the time here keeps a stretch
        // without anything to press before a restart from counting against the new start.
        lastActionable_ = now_;
        game_.Started(session_.starts() == 1);
        Absorb();
    }

    // The game's invariants keep their first break; it is the run's finding from the frame it is seen in.
    void Absorb() {
        if (!game_.finding().empty()) Fail(game_.finding());
    }

    void Fail(const std::string& what) {
        // Later breaks are often just results of the first, and replacing it would move the frame
        // and time away from the cause.
        if (!result_.finding.empty()) return;
        result_.finding = what;
        result_.frame = frame_;
        result_.time = now_;
    }

    Session& session_;
    std::mt19937_64 rng_;
    double end_;
    double stuck_ = 30;
    double now_ = 0, nextAction_ = 0.5, scriptClock_ = 0;
    double lastActionable_ = 0, nextStuckCheck_ = 0;
    int64_t frame_ = 0;
    int line_ = 3;
    bool landscape_ = false;
    std::ostringstream script_;
    ExploreResult result_;

    GameInvariants game_;
    // Declared last and so disconnected first, before the members that Fail writes to are
    // destroyed.
    ScopedConnection logLine_;
};

}  // namespace

ExploreResult Explore(const HeadlessOptions& o, const std::string& exeDir, std::ostream& err,
                      Callback<void(double frameTime)> meddle) {
    ExploreResult failed;
    Session session(o.start, exeDir, err);
    std::string error;
    // Must come before Start, since any run may draw a restart and the game then has to find its
    // earlier data.
    if (!session.KeepDataAcrossStarts(error)) {
        failed.finding = error;
        return failed;
    }
    // Built before Start, so its handlers are in place for the first start and for errors logged
    // during the boot.
    Explorer explorer(session, o);
    if (meddle) session.AddBeforeFrame(std::move(meddle));
    BootError boot;
    if (!session.Start(boot)) {
        failed.finding = boot.message;
        return failed;
    }
    while (!explorer.done()) {
        session.Frame();
        explorer.AfterFrame();
        // Comes after AfterFrame, which needs the state the frame ended in. A failed restart
        // returns the empty result, whose zero frames make RunExplore treat it like a failed boot.
        if (!session.RestartIfAsked()) {
            failed.finding = "restart: " + session.failure().message;
            return failed;
        }
    }
    explorer.Finish();
    session.trace().Record("end", {{"frames", session.frames()}});
    return explorer.result();
}

int RunExplore(const HeadlessOptions& o, const std::string& exeDir, std::ostream& err) {
    const uint64_t seed = o.start.seed.value_or(1);
    ExploreResult r = Explore(o, exeDir, err);
    // Exit codes: 1 when the game did not start or restart, 0 for a run without a finding, 3 for a
    // finding.
    if (!r.found && r.figures.frames == 0) {
        err << "stackway: " << r.finding << "\n";
        return 1;
    }
    const ExploreFigures& f = r.figures;
    char line[300];
    std::snprintf(line, sizeof line,
                  "seed %llu: %lld frames, %lld taps (+%lld at random points), %lld keys, %lld swipes, %lld "
                  "ad actions, "
                  "%lld resizes, %lld restarts, %lld ledger entries, %lld wins",
                  static_cast<unsigned long long>(seed), static_cast<long long>(f.frames),
                  static_cast<long long>(f.taps), static_cast<long long>(f.misses),
                  static_cast<long long>(f.keys), static_cast<long long>(f.swipes),
                  static_cast<long long>(f.adActions), static_cast<long long>(f.resizes),
                  static_cast<long long>(f.restarts), static_cast<long long>(f.ledger),
                  static_cast<long long>(f.wins));
    err << "stackway: explore: " << line << "\n";
    if (!r.found) return 0;
    err << "stackway: explore: seed " << seed << ", frame " << r.frame << " (" << r.time
        << " virtual s): " << r.finding << "\n";
    if (!o.replayOut.empty()) {
        std::ofstream out(o.replayOut, std::ios::binary | std::ios::trunc);
        out << r.script;
        // A file that could not be opened also fails this test, so opening needs no check of its
        // own.
        if (!out)
            err << "stackway: --replay: cannot write \"" << o.replayOut << "\"\n";
        else
            err << "stackway: explore: the replay script is in " << o.replayOut << "\n";
    } else {
        err << "stackway: explore: replay script:\n" << r.script;
    }
    return 3;
}

}  // namespace sw::headless
