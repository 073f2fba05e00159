// The desktop front end: a GLFW window with a GLES 2 context (desktop GL 2.1
// when that fails), the real-time frame loop, mouse drags and keys into
// sw::Input, OpenAL audio, and the preference store in the user's data folder.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

struct DesktopOptions {
    int width = 540, height = 960;  // window size in screen coordinates (portrait)
    std::string assetRoot = "assets";
    std::string prefsPath;          // empty: FilePrefsBackend::DefaultPath()
    std::string fontPath;           // empty: FindFont()
    std::string screenshotPath;     // write a PNG after `frames` frames, then quit
    int frames = 0;                 // with no screenshot: quit after this many frames (0 = run until closed)
    bool mute = false;
    std::string title = "Stackway";
    std::string dataDir;            // folder of the preference store (created when missing); empty: default
    std::string tracePath;          // JSON-lines trace of the run, "-" for stdout; empty: none (the caller writes it)
    std::optional<int> level;       // start at this level (the caller applies it)
    std::string ads;                // the simulated ad network (admediation::ParseAdsSpec); empty: defaults
    bool help = false;
};

// Exit codes of RunDesktop besides 0.
constexpr int kExitNoDisplay = 3;
constexpr int kExitRendererFailed = 4;

// Reads the desktop flags (see DesktopUsage) from argv, leaving other arguments in
// `rest`. False with a message naming the flag on a bad value.
bool ParseDesktopArgs(int argc, char** argv, DesktopOptions& out, std::vector<std::string>& rest, std::string& error);

// The usage text of the window, one option per line.
std::string DesktopUsage(const std::string& program);

// Opens the window and runs until it is closed or the game quits. `buildGame` runs
// once the engine (created here unless one exists), prefs and audio are in place;
// it registers the scenes and loads the first. With no display it prints where to
// go instead and returns kExitNoDisplay.
int RunDesktop(const DesktopOptions& options, const std::function<void()>& buildGame);

}  // namespace sw
