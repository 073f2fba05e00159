// Headless game run.
#include "platform/headless/headless_game.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/gameplay/game_start.h"
#include "game/progress/player_data.h"
#include "game/ui/panel.h"
#include "platform/headless/autoplay.h"
#include "platform/headless/runner.h"
#include "platform/headless/script.h"
#include "platform/headless/trace.h"
#include "platform/headless/trace_hooks.h"
#include "platform/headless/ui_tap.h"
#include "engine/ui/font_face.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

namespace sw::headless {
namespace {

constexpr uint64_t kDefaultSeed = 1;
constexpr double kDefaultSeconds = 5.0;  // without a script
constexpr double kAfterScript = 3.0;     // seconds run after the script's last wait

bool ParseSwipe(const std::string& s, SwipeDirection& d) {
    static const std::pair<const char*, SwipeDirection> kNames[] = {
        {"up", SwipeDirection::Up}, {"down", SwipeDirection::Down},
        {"left", SwipeDirection::Left}, {"right", SwipeDirection::Right}};
    for (auto& [n, v] : kNames)
        if (s == n) {
            d = v;
            return true;
        }
    return false;
}

const char* KindName(ScriptCommand::Kind k) {
    switch (k) {
        case ScriptCommand::Kind::Swipe: return "swipe";
        case ScriptCommand::Kind::Key: return "key";
        case ScriptCommand::Kind::Tap: return "tap";
        case ScriptCommand::Kind::Look: return "look";
        case ScriptCommand::Kind::Focus: return "focus";
        case ScriptCommand::Kind::Pause: return "pause";
        case ScriptCommand::Kind::TimeScale: return "timescale";
        case ScriptCommand::Kind::Ad: return "ad";
    }
    return "?";
}

// Feeds one command to the platform side of the engine, as a device would.
void Apply(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Swipe: {
            SwipeDirection d;
            if (ParseSwipe(c.arg, d)) Input::Swipe(d);
            break;
        }
        case ScriptCommand::Kind::Key: {
            Key k = KeyFromName(c.arg);
            Input::PressKey(k);
            Input::ReleaseKey(k);  // went down this frame; not held afterwards
            break;
        }
        case ScriptCommand::Kind::Tap:
        case ScriptCommand::Kind::Look: break;  // they write to the trace: see ApplyTap, ApplyLook
        case ScriptCommand::Kind::Focus: Application::NotifyFocus(c.arg == "true"); break;
        case ScriptCommand::Kind::Pause: Application::NotifyPause(c.arg == "true"); break;
        case ScriptCommand::Kind::TimeScale: GetTime().timeScale = std::stof(c.arg); break;
        case ScriptCommand::Kind::Ad: {
            const bool acted = c.arg == "watch" ? admediation::AdMediation::Watch() : admediation::AdMediation::Close();
            if (!acted) Log::Warning("script line {0}: ad {1}: no ad is on screen", c.line, c.arg);
            break;
        }
    }
}

// Taps go through the hit-tester; the trace gets where and on what, or why not.
void ApplyTap(const ScriptCommand& c, Trace& trace) {
    const TapOutcome t = Tap(c.arg);
    nlohmann::ordered_json f{{"arg", c.arg}, {"line", c.line}, {"pressed", t.pressed}, {"x", t.point.x}, {"y", t.point.y}};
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
    nlohmann::ordered_json f{{"arg", c.arg}, {"line", c.line}};
    std::string error;
    GameObject* go = ResolveWidget(c.arg, error);
    if (!go) {
        f["found"] = false;
        f["reason"] = error;
        trace.Record("widget", f);
        return;
    }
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

int RunHeadless(const HeadlessOptions& o, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;

    const std::string assets = o.assets.empty() ? std::string("assets") : o.assets;
    if (!fs::is_directory(assets, ec)) {
        err << "stackway: --assets: no asset folder at \"" << assets << "\""
            << (o.assets.empty() ? " (run from the repository root or pass --assets DIR)" : "") << "\n";
        return 2;
    }
    if (!o.data.empty()) {
        fs::create_directories(o.data, ec);
        if (!fs::is_directory(o.data, ec)) {
            err << "stackway: --data: cannot create or use the folder \"" << o.data << "\"\n";
            return 2;
        }
        SetUserDataDir(o.data);
    }
    std::string adsError;
    const auto ads = admediation::ParseAdsSpec(o.ads, adsError);
    if (!ads) {
        err << "stackway: " << adsError << "\n";
        return 2;
    }
    std::optional<InputScript> script;
    if (!o.script.empty()) {
        std::string error;
        script = InputScript::Load(o.script, error);
        if (!script) {
            err << "stackway: --script: " << error << "\n";
            return 2;
        }
    }
    std::ofstream traceFile;
    std::ostream* traceOut = nullptr;
    if (o.trace == "-") {
        traceOut = &std::cout;
    } else if (!o.trace.empty()) {
        traceFile.open(o.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            err << "stackway: --trace: cannot write \"" << o.trace << "\"\n";
            return 2;
        }
        traceOut = &traceFile;
    }

    HeadlessRunner runner;
    // Records made while a frame runs carry that frame's number and the time it reaches.
    std::atomic<bool> inStep = false;
    Trace trace(traceOut, [&runner, &inStep] {
        const int64_t f = runner.frames() + (inStep ? 1 : 0);
        return std::pair<double, int64_t>{static_cast<double>(f) * runner.step(), f};
    });
    std::optional<TraceHooks> hooks;
    if (traceOut) hooks.emplace(trace);

    Resources::SetRoot(assets);
    // UI text measures as in the window when the font is there, roughly otherwise.
    if (const std::string font = FindFontFile(""); !font.empty()) {
        std::string fontError;
        if (auto face = FontFace::LoadTrueType(font, fontError)) FontFace::Install(face);
    }
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(FilePrefsBackend::DefaultPath()));
    const uint64_t seed = o.seed.value_or(kDefaultSeed);
    Random::InitState(seed);
    // The ad network follows the virtual clock and the seed; the viewer watches
    // every ad to its end unless the script says otherwise.
    admediation::AdMediation::Configure(*ads, {admediation::Delivery::Thread, admediation::ClockKind::Virtual,
                                               seed + 1, true});
    runner.AddBeforeFrame([](double frameTime) { admediation::AdMediation::AdvanceTo(frameTime); });
    analytics::Settings analyticsSettings;
    analyticsSettings.eventsFile = UserDataDir() + "/analytics.jsonl";
    analytics::Analytics::Configure(analyticsSettings);
    struct SdkRun {
        ~SdkRun() {
            admediation::AdMediation::Shutdown();
            analytics::Analytics::Shutdown();
        }
    } sdkRun;
    nlohmann::ordered_json run{{"seed", seed}};
    if (o.level) run["level"] = *o.level;
    trace.Record("run", run);
    // Before the home scene exists, so its first spawn plays this level.
    if (o.level) PlayerData::SetLevelUnlock(*o.level);

    // The bot listens before the first spawn. It taps through the panels that exist; where a
    // result screen does not exist yet, a finished level leads on by itself.
    std::optional<Autoplay> bot;
    PanelSignal::Connection botPanels;
    const long residentAtStart = Autoplay::ResidentKiB();
    if (o.autoplay) {
        AutoplayOptions autoplay;
        autoplay.levels = *o.autoplay;
        autoplay.tap = [](const std::string& widget) { return Tap(widget).pressed; };
        bot.emplace(autoplay, err);
        botPanels = PanelSignal::Connect([&bot](const Panel& panel, PanelSignal::Change change) {
            if (change == PanelSignal::Change::Shown) bot->PanelShown(panel.TypeName());
        });
        runner.AddBeforeFrame([&bot](double frameTime) { bot->BeforeFrame(frameTime); });
    }
    if (!StartGame({.autoAdvanceLevels = o.autoplay.has_value()})) {
        err << "stackway: the game could not start (see the log)\n";
        return 1;
    }
    if (script) {
        runner.AddBeforeFrame([&script, &trace](double frameTime) {
            for (const auto& c : script->TakeDue(frameTime)) {
                trace.Record("input", {{"kind", KindName(c.kind)}, {"arg", c.arg}, {"line", c.line}});
                if (c.kind == ScriptCommand::Kind::Tap) ApplyTap(c, trace);
                else if (c.kind == ScriptCommand::Kind::Look) ApplyLook(c, trace);
                else Apply(c);
            }
        });
    }
    int64_t frames = 0;
    if (o.frames) {
        frames = *o.frames;
    } else if (bot && !o.seconds) {
        frames = INT64_MAX;  // until the bot is done or stuck
    } else {
        const double seconds = o.seconds ? *o.seconds : script ? script->duration() + kAfterScript : kDefaultSeconds;
        frames = static_cast<int64_t>(std::ceil(seconds / runner.step() - 1e-9));
    }
    for (int64_t i = 0; i < frames && !Application::quitRequested(); ++i) {
        if (bot && (bot->done() || bot->failed())) break;
        inStep = true;
        runner.Step();
        inStep = false;
        // What a front end would draw, without GL: queries and taps read it.
        UI::Refresh();
    }
    trace.Record("end", {{"frames", runner.frames()}});
    if (bot) {
        if (!bot->done() && !bot->failed()) bot->Fail("the run ended before " + std::to_string(*o.autoplay) + " levels were won");
        char line[200];
        std::snprintf(line, sizeof line, "%d levels won in %.0f virtual s, %zu swipes; resident %ld KiB at start, %ld KiB at end",
                      bot->levelsWon(), runner.now(), bot->swipes(), residentAtStart, Autoplay::ResidentKiB());
        err << "stackway: autoplay: " << line << "\n";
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
        err << "stackway: " << error << "\n" << HeadlessUsage("stackway");
        return 2;
    }
    if (options->help) {
        out << HeadlessUsage("stackway");
        return 0;
    }
    return RunHeadless(*options, err);
}

}  // namespace sw::headless
