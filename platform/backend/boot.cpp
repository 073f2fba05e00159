// Boot: the services of a backend installed in one order, then the game.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/read_file.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "game/assembly/game_start.h"
#include "platform/backend/backend.h"
#include "platform/backend/trace_hooks.h"
#include "sdk/analytics/analytics.h"

namespace sw {

namespace fs = std::filesystem;

namespace {
// Folders for the data: the web game keeps its store in the browser and has no
// file system, so it links none of std::filesystem (nor its error texts).
bool MakeFolder(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;
    return false;
#else
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
#endif
}
void RemoveFolder(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;
#else
    std::error_code ec;
    fs::remove_all(path, ec);
#endif
}
}  // namespace

std::string MakeTemporaryStore(std::string& error) {
#ifdef __EMSCRIPTEN__
    error = "cannot create a temporary store: the web game has no file system";
    return "";
#else
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "stackway-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot create a temporary store under \"" + base.string() + "\"";
        return "";
    }
    return pattern;
#endif
}

std::pair<double, int64_t> Backend::TraceClock() const {
    if (!Engine::HasCurrent()) return {0.0, 0};
    const Time& t = GetTime();
    return {t.realtimeSinceStartup, t.frameCount};
}

bool AllowedUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    for (const char* prefix : {"https://", "http://", "market://details?id="})
        if (url.rfind(prefix, 0) == 0 && url.size() > std::char_traits<char>::length(prefix)) return true;
    return false;
}

BootedGame::BootedGame() = default;

BootedGame::~BootedGame() {
    SetAppPaused(false, "the run ended");  // the next run starts playing
    // The hooks go before the engine (its teardown logs), the engine before the audio it plays through.
    hooks_.reset();
    if (sdks_) {
        sw::admediation::AdMediation::Shutdown();
        sw::analytics::Analytics::Shutdown();
    }
    engine_.reset();
    if (audio_) AudioOutput::Install(nullptr);
    Application::SetUrlOpener(nullptr);
    if (!dataDir.empty()) SetUserDataDir("");
    if (temporaryStore && !dataDir.empty()) {
        PreferenceStore::SetBackend(nullptr);
        RemoveFolder(dataDir);
    }
}

std::unique_ptr<BootedGame> Boot(Backend& backend, const StartOptions& o, const BootSettings& settings,
                                 BootError& failure) {
    failure.exitCode = 2;
    std::string& error = failure.message;
    const std::function<void(const std::string&)> err =
        settings.err ? settings.err : [](const std::string& text) { std::fputs(text.c_str(), stderr); };
    auto game = std::make_unique<BootedGame>();

    // 1. the data folder
    if (!o.data.empty() && !settings.dataIsFolder) {
        game->dataDir = o.data;
    } else if (!o.data.empty()) {
        if (!MakeFolder(o.data)) {
            error = "--data: cannot create or use the folder \"" + o.data + "\"";
            return nullptr;
        }
        game->dataDir = o.data;
    } else if (o.level || !settings.temporaryStoreFor.empty()) {
        // Starting at a level (or a bot's play) writes into the store: never into the player's own.
        if (!settings.temporaryStoreInMemory) {
            game->dataDir = MakeTemporaryStore(error);
            if (game->dataDir.empty()) {
                failure.exitCode = 1;
                return nullptr;
            }
        }
        game->temporaryStore = true;
        const std::string why = o.level ? "--level " + std::to_string(*o.level) : settings.temporaryStoreFor;
        err("stackway: " + why + " without --data: playing in a fresh temporary store" +
            (game->dataDir.empty() ? std::string(" in memory")
                                   : " at \"" + game->dataDir + "\" (removed at the end)") +
            "; your own progress is untouched\n");
    }
    if (!game->dataDir.empty()) SetUserDataDir(game->dataDir);

    // 2. the asset root: everything (scenes too) loads from it, wherever the process started
    std::string assets = o.assets.empty() ? FindAssets(settings.exeDir) : o.assets;
    if (assets.empty() || !FolderExists(assets)) {
        error = o.assets.empty() ? std::string(
                                       "no asset folder found in the working folder or beside the "
                                       "executable; pass --assets DIR")
                                 : "--assets: no asset folder at \"" + o.assets + "\"";
        return nullptr;
    }
    if (!FileReadable(assets + "/Scenes/BuildSettings.json")) {
        error =
            "--assets: \"" + assets + "\" has no Scenes/BuildSettings.json; is it the game's asset folder?";
        return nullptr;
    }
    Resources::SetRoot(assets);

    // 3. the engine
    if (!Engine::HasCurrent()) game->engine_ = std::make_unique<Engine>();

    // 4. storage, 5. audio, 6. URLs
    PreferenceStore::SetBackend(backend.OpenStorage(game->dataDir, game->temporaryStore));
    game->audio_ = backend.OpenAudio();
    AudioOutput::Install(game->audio_);
    Application::SetUrlOpener([&backend](const std::string& url) {
        if (AllowedUrl(url))
            backend.OpenUrl(url);
        else
            Log::Warning("OpenURL: not opening \"{0}\": only web links and the store link are opened", url);
    });

    // 7. random numbers, and the screen as a new process has it
    const uint64_t seed = o.seed.value_or(1);
    Random::InitState(seed);
    Screen::Reset();

    // 8. the SDK stand-ins
    std::string adsError;
    auto network = sw::admediation::ParseAdsSpec(o.ads, adsError);
    if (!network) {
        error = adsError;  // names --ads and the bad part
        return nullptr;
    }
    // No level reached yet: a new player, whom the network spares its interstitials for a while.
    network->firstRun = !PreferenceStore::HasKey("levelUnlock");
    backend.ConfigureSdks(*network, seed);
    SetBoardSearch(backend.BoardSearch());
    game->sdks_ = true;

    // 9. the trace
    Trace::LineSink out;
    if (settings.traceOut) out = settings.traceOut;
#ifndef __EMSCRIPTEN__
    // The web's trace goes to the console (traceOut): it has no files to write.
    std::FILE* file = nullptr;
    if (!out && o.trace == "-") {
        file = stdout;
    } else if (!out && !o.trace.empty()) {
        game->traceFile_.reset(std::fopen(o.trace.c_str(), "wb"));
        if (!game->traceFile_) {
            error = "--trace: cannot write \"" + o.trace + "\"";
            return nullptr;
        }
        file = game->traceFile_.get();
    }
    if (file)
        out = [file](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fputc('\n', file);
            std::fflush(file);
        };
#endif
    const bool tracing = static_cast<bool>(out);
    game->trace_ = std::make_unique<Trace>(std::move(out), [&backend] { return backend.TraceClock(); });
    if (tracing) {
        game->hooks_ = std::make_unique<TraceHooks>(*game->trace_);
        sw::Json run{{"front", backend.Name()}, {"seed", seed}};
        if (o.level) run["level"] = *o.level;
        if (game->temporaryStore) run["store"] = "temporary";
        game->trace_->Record("run", run);
    }

    // 10. the start level, before the home scene exists so its first spawn plays it
    if (o.level) {
        SetStartLevel(*o.level);
        // Past the authored levels the template is drawn at spawn: say which one it was.
        game->templateNote_ =
            NoteDrawnTemplate(*o.level, [err](const std::string& note) { err("stackway: " + note + "\n"); });
    }

    // 11. the game
    game->assets_ = assets;
    if (!settings.startLater && !StartBootedGame(*game, failure)) return nullptr;
    return game;
}

bool StartBootedGame(BootedGame& game, BootError& failure) {
    failure.exitCode = 1;
    if (StartGame()) return true;
    failure.message = "the game could not start: the build settings Scenes/BuildSettings under \"" +
                      game.assets_ + "\" or the logo scene could not be loaded (see the log above)";
    return false;
}

}  // namespace sw
