// The desktop backend: a GLFW window with a GLES 2 context (desktop GL 2.1
// when that fails), the real-time frame loop, mouse drags and keys into
// sw::Input, OpenAL audio, and the preference store in the user's data folder.
#pragma once
#include <string>
#include <vector>

#include "platform/backend/options.h"

namespace sw {

struct DesktopOptions {
    StartOptions start;             // the shared flags
    int width = 540, height = 960;  // window size in screen coordinates (portrait)
    std::string prefsPath;          // empty: the store in the data folder
    std::string fontPath;           // empty: FindFont()
    std::string screenshotPath;     // write a PNG after --frames frames, then quit
    bool mute = false;
    std::string title = "Stackway";
    int samples = -1;  // multisampling; -1: 4 on a GPU, none on a software rasterizer
};

// Whether a GL renderer (GL_RENDERER) multisamples for next to nothing: a GPU
// does; a software rasterizer pays for it in window creation and every frame.
bool MultisamplesCheaply(const std::string& renderer);

// The smallest window in screen coordinates at which every panel still fits (the UI
// scales with the window, so this holds at any content scale).
constexpr int kMinWindowWidth = 270, kMinWindowHeight = 480;

struct WindowSize {
    int width = 0, height = 0;
};

// The window's size in screen coordinates: the asked size times the monitor's content
// scale, shrunk keeping its shape to at most 90 % of the work area's height and width,
// then grown keeping its shape to the minimum if it fell below. A work area of 0 x 0 (none known) caps
// nothing.
WindowSize FitWindow(int width, int height, float scale, int workWidth, int workHeight);

// Exit codes of RunDesktop besides 0, 1 (the game could not start) and 2 (a bad flag).
constexpr int kExitNoDisplay = 3;
constexpr int kExitRendererFailed = 4;

// Reads the shared flags and the window's own (see DesktopUsage). False with a
// message naming the flag on a bad value or an unknown argument.
bool ParseDesktopArgs(const std::vector<std::string>& args, DesktopOptions& out, std::string& error);

// The usage text of the window, one option per line.
std::string DesktopUsage(const std::string& program);

// Opens the window, boots the game on the desktop backend and runs until the
// window is closed or the game quits. A failed boot prints its error and returns
// non-zero at once. With no display it prints where to go instead and returns
// kExitNoDisplay.
int RunDesktop(const DesktopOptions& options);

}  // namespace sw
