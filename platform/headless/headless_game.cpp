// Headless game run.
#include "platform/headless/headless_game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/font_face.h"
#include "engine/ui/ui_system.h"
#include "game/assembly/game_invariants.h"
#include "game/assembly/game_watch.h"
#include "platform/backend/backend.h"
#include "platform/headless/autoplay.h"
#include "platform/headless/explorer.h"
#include "platform/headless/runner.h"
#include "platform/headless/script.h"
#include "platform/headless/session.h"
#include "platform/headless/ui_tap.h"

namespace sw::headless {
namespace {

// Runs the game from command line options, without a player at a device. HeadlessMain parses the
// arguments and RunHeadless either hands over to the explorer or sets up a session, hooks the bot
// and the script in before each frame, and runs a number of frames. Commands from a script and
// from the explorer meet in RunCommand, which records each one in the trace and then acts on it or
// passes it to Apply. Restarts are only requested there; the frame loop carries them out between
// frames. The result is an exit code, with messages on err.
constexpr double kDefaultSeconds = 5.0;  // without a script
constexpr double kAfterScript = 3.0;     // seconds run after the script's last wait

std::string ExeDir() {
    // The error_code overload does not throw; where /proc/self/exe cannot be read, the folder is
    // an empty string.
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

// Feeds one command to the platform side of the engine, as a device would.
void Apply(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Swipe: {
            SwipeDirection d;
            // A name that is not a swipe direction sends nothing.
            if (SwipeFromName(c.arg, d)) Input::Swipe(d);
            break;
        }
        case ScriptCommand::Kind::Key: {
            Key k = KeyFromName(c.arg);
            Input::PressKey(k);
            Input::ReleaseKey(k);  // went down this frame; not held afterwards
            break;
        }
        case ScriptCommand::Kind::Tap:
        case ScriptCommand::Kind::Look:
        case ScriptCommand::Kind::Resize:
        case ScriptCommand::Kind::Restart:
            break;  // the trace or the session acts: see RunHeadless
        case ScriptCommand::Kind::Focus:
            Application::NotifyFocus(c.arg == "true");
            break;
        case ScriptCommand::Kind::Pause:
            SetAppPaused(c.arg == "true", "script");
            break;
        case ScriptCommand::Kind::TimeScale:
            // The argument must begin with a number, because std::stof throws otherwise.
            GetTime().timeScale = std::stof(c.arg);
            break;
        case ScriptCommand::Kind::Ad: {
            // Any word other than "watch" closes the ad.
            const bool acted = c.arg == "watch" ? sw::admediation::AdMediation::Watch()
                                                : sw::admediation::AdMediation::Close();
            // A warning and not an error: the explorer ends its run on a logged error, and an ad
            // action without an ad is no break of the game.
            if (!acted) Log::Warning("script line {0}: ad {1}: no ad is on screen", c.line, c.arg);
            break;
        }
    }
}

// Taps go through the hit-tester; the trace gets where and on what, or why not.
void ApplyTap(const ScriptCommand& c, Trace& trace) {
    const TapOutcome t = Tap(c.arg);
    sw::Json f{{"arg", c.arg}, {"line", c.line}, {"pressed", t.pressed}, {"x", t.point.x}, {"y", t.point.y}};
    // Target, rect, hit and reason are left out of the record when there is nothing to tell, so a
    // reader of the trace must test for them.
    if (!t.target.empty()) {
        f["target"] = t.target;
        f["rect"] = {t.rect.x, t.rect.y, t.rect.w, t.rect.h};
    }
    if (!t.hit.empty()) f["hit"] = t.hit;
    if (!t.pressed) {
        f["reason"] = t.reason;
        Log::Warning("script line {0}: tap {1}: not pressed: {2}", c.line, c.arg, t.reason);
    }
    trace.Record("tap", f);
}

// What is on screen of one widget, from the frame laid out after the last step.
void ApplyLook(const ScriptCommand& c, Trace& trace) {
    sw::Json f{{"arg", c.arg}, {"line", c.line}};
    std::string error;
    GameObject* go = ResolveWidget(c.arg, error);
    if (!go) {
        // A widget that is not found still gets its record, so each look in a script has an answer
        // in the trace.
        f["found"] = false;
        f["reason"] = error;
        trace.Record("widget", f);
        return;
    }
    // The refresh lays the UI out now; the frame loop does no layout for this, and the state would
    // otherwise be that of an older layout.
    const WidgetState st = UI::Query(UI::Refresh(), go);
    f["found"] = true;
    f["target"] = UI::PathOf(go);
    f["rect"] = {st.rect.x, st.rect.y, st.rect.w, st.rect.h};
    f["visible"] = st.visible;
    f["topmost"] = st.topmost;
    f["tappable"] = st.tappable;
    f["label"] = st.label;
    if (!st.reason.empty()) f["reason"] = st.reason;
    trace.Record("widget", f);
}

}  // namespace

void RunCommand(const ScriptCommand& c, Session& session) {
    Trace& trace = session.trace();
    // Recorded before acting, so the trace shows the input ahead of the tap or widget record it
    // leads to.
    trace.Record("input", {{"kind", VerbOf(c.kind)}, {"arg", c.arg}, {"line", c.line}});
    switch (c.kind) {
        case ScriptCommand::Kind::Tap:
            ApplyTap(c, trace);
            break;
        case ScriptCommand::Kind::Look:
            ApplyLook(c, trace);
            break;
        case ScriptCommand::Kind::Restart:
            // Commands run inside the session's frame, where the game cannot be torn down;
            // RestartIfAsked does it once the frame is over.
            session.RequestRestart();
            break;
        case ScriptCommand::Kind::Resize: {
            int w = 0, h = 0;
            std::sscanf(c.arg.c_str(), "%d %d", &w, &h);
            session.Resize(w, h);
            break;
        }
        // Kinds handled above are empty cases in Apply. A new kind needs its action in one of the
        // two switches.
        default:
            Apply(c);
    }
}

int RunHeadless(const HeadlessOptions& o, std::ostream& err) {
    Services services;  // the run's own; restarts inside it keep them
    // Explore mode wins over the rest: a script or autoplay given with it is not looked at.
    if (o.explore) return RunExplore(o, ExeDir(), err);
    std::optional<InputScript> script;
    if (!o.script.empty()) {
        std::string error;
        // Loaded before the session exists, so a bad script ends with code 2 and no boot.
        script = InputScript::Load(o.script, error);
        if (!script) {
            err << "stackway: --script: " << error << "\n";
            return 2;
        }
    }
    Session session(o.start, ExeDir(), err);
    if (o.autoplay) session.SetTemporaryStoreFor("--autoplay " + std::to_string(*o.autoplay));
    // Only a script that restarts needs its data kept from one start to the next, and this has to
    // be settled before Start.
    if (script &&
        std::any_of(script->commands().begin(), script->commands().end(),
                    [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Restart; })) {
        std::string error;
        if (!session.KeepDataAcrossStarts(error)) {
            err << "stackway: " << error << "\n";
            return 1;
        }
    }
    // The ledger watches the store from the first write of the boot on.
    std::optional<GameInvariants> ledger;
    // The ledger exists only together with autoplay, which is why the frame loop may use bot
    // without a test when ledger is set.
    if (o.autoplay && o.rewards) {
        ledger.emplace();
        session.OnStarted([&ledger, &session] { ledger->Started(session.starts() == 1); });
    }
    BootError failure;
    if (!session.Start(failure)) {
        err << "stackway: " << failure.message << "\n";
        return failure.exitCode;
    }
    // The bot listens before the first spawn (the first frame's start phase) and
    // taps through the panels as a player would.
    std::optional<Autoplay> bot;
    // Declared after bot, so it is destroyed first: its callback reaches into bot.
    std::optional<GameWatch> botPanels;
    const long residentAtStart = Autoplay::ResidentKiB();
    if (o.autoplay) {
        AutoplayOptions autoplay;
        autoplay.levels = *o.autoplay;
        autoplay.hints = o.hints;
        autoplay.rewards = o.rewards;
        autoplay.seed = o.start.seed.value_or(1);
        // The bot's taps take the same hit-tested way as a script's, so a covered widget cannot be
        // pressed by it either.
        autoplay.tap = [](GameObject* widget) { return Tap(widget).pressed; };
        bot.emplace(autoplay, err);
        botPanels.emplace(0, GameWatch::Panels, [&bot](const char*, const sw::Json& panel) {
            if (panel["action"] == "show") bot->PanelShown(panel["name"].get<std::string>());
        });
        session.AddBeforeFrame([&bot](double frameTime) { bot->BeforeFrame(frameTime); });
    }
    if (script) {
        session.AddBeforeFrame([&script, &session](double frameTime) {
            for (const auto& c : script->TakeDue(frameTime)) RunCommand(c, session);
        });
    }
    int64_t frames = 0;
    // An explicit frame count comes first, then a bot without a time limit, then seconds: those
    // given, the script's length plus the tail, or the default.
    if (o.start.frames) {
        frames = *o.start.frames;
    } else if (bot && !o.seconds) {
        frames = INT64_MAX;  // until the bot is done or stuck
    } else {
        const double seconds = o.seconds ? *o.seconds
                               : script  ? script->duration() + kAfterScript
                                         : kDefaultSeconds;
        // Rounds up to whole frames, while the small subtraction absorbs floating point noise: 5 s
        // at a step of 1/60 stays 300 frames even if the division gives a hair more, and 5.01 s
        // gives 301.
        frames = static_cast<int64_t>(std::ceil(seconds / session.step() - 1e-9));
    }
    // No layout per frame: taps, looks and the press filter lay the UI out when they need it.
    for (int64_t i = 0; i < frames && !Application::quitRequested(); ++i) {
        // Tested before the frame, so no further frame runs once the bot has finished or given up.
        if (bot && (bot->done() || bot->failed())) break;
        session.Frame();
        if (ledger) {
            ledger->AfterFrame(session.now());
            // Goes through the bot's failure, so a broken ledger ends the loop at the next test
            // above and leads to exit code 3.
            if (!ledger->finding().empty()) bot->Fail("the ledger does not hold: " + ledger->finding());
        }
        if (!session.RestartIfAsked()) {
            err << "stackway: restart: " << session.failure().message << "\n";
            return session.failure().exitCode;
        }
    }
    session.trace().Record("end", {{"frames", session.frames()}});
    if (bot) {
        // The frames ran out or the game asked to quit while the bot was still playing; that
        // counts as a failure too.
        if (!bot->done() && !bot->failed())
            bot->Fail("the run ended before " + std::to_string(*o.autoplay) + " levels were won");
        char line[400];
        std::snprintf(
            line, sizeof line,
            "%d levels won in %.0f virtual s, %zu swipes; resident %ld KiB at start, %ld KiB at end",
            bot->levelsWon(), session.now(), bot->swipes(), residentAtStart, Autoplay::ResidentKiB());
        err << "stackway: autoplay: " << line << "\n";
        if (ledger) {
            const AutoplayChoices& c = bot->choices();
            std::snprintf(
                line, sizeof line,
                "choices: %d x5, %d gifts claimed, %d given up, %d skipped, %d replayed, %d bought, "
                "%d unlocked by video, %d videos that never came; ledger: %lld entries",
                c.x5, c.giftsClaimed, c.giftsLost, c.skipped, c.replays, c.bought, c.unlocked, c.videosMissed,
                static_cast<long long>(ledger->ledgerEntries()));
            err << "stackway: autoplay: " << line << "\n";
        }
        // Comes after the figures, so they are printed for a failed run as well.
        if (bot->failed()) {
            err << "stackway: autoplay: " << bot->failure() << "\n";
            return 3;
        }
    }
    return 0;
}

int HeadlessMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    auto options = ParseHeadlessArgs(args, error);
    if (!options) {
        // Usage goes to err with code 2 after bad arguments, but to out with code 0 when help was
        // asked for.
        err << "stackway: " << error << "\n" << HeadlessUsage("stackway");
        return 2;
    }
    if (options->start.help) {
        out << HeadlessUsage("stackway");
        return 0;
    }
    return RunHeadless(*options, err);
}

}  // namespace sw::headless
