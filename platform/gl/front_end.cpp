// The GL presenter of the windowed backends.
#include "platform/gl/front_end.h"

#include <cstdlib>
#include <string>

#include "engine/io/read_file.h"

namespace sw::gl {

// Hands the platform's options to the renderer, passes each frame on to it, turns gamepad state
// into key presses and picks a font file. Start-up is Init, or Begin and then Finish, or
// BeginShaders, BeginMeshes and BeginTextures and then Finish; of these steps only Finish reports
// an error. GamepadKeys compares the pad with the state kept from the previous Feed, so only a
// change between two calls presses or releases a key.
bool FrontEnd::Init(const FrontEndOptions& options, std::string& error) {
    Begin(options);
    return Finish(error);
}

namespace {
RendererOptions RendererOptionsOf(const FrontEndOptions& options) {
    RendererOptions r;
    r.assetRoot = options.assetRoot;
    r.fontPath = options.fontPath;
    r.fontRead = options.fontRead;
    r.askProgramsReady = options.askProgramsReady;
#ifndef __EMSCRIPTEN__
    // FrontEndOptions has these three fields outside the web build only, so the two guards must
    // match.
    r.deferPrograms = options.deferPrograms;
    r.programCachePath = options.programCachePath;
    r.procAddress = options.procAddress;
#endif
    return r;
}
}  // namespace

void FrontEnd::Begin(const FrontEndOptions& options) {
    renderer_.Begin(RendererOptionsOf(options));
}

void FrontEnd::BeginShaders(const FrontEndOptions& options) {
    renderer_.BeginShaders(RendererOptionsOf(options));
}

void FrontEnd::Present(const FrameData& frame, int width, int height, double dt) {
    renderer_.Render(frame, width, height, static_cast<float>(dt));
    ++drawn_;
}

void PressGameKey(Key k) {
    // Only the key: the game reads arrows and WASD itself, and a swipe on top would move twice.
    Input::PressKey(k);
}

void GamepadKeys::Feed(const GamepadState& pad) {
    constexpr float kTilt = 0.5f;
    // D-pad and stick are joined into one flag per direction, so passing from one to the other
    // without a gap is not a second press.
    const bool now[7] = {pad.up || pad.stickY < -kTilt,
                         pad.down || pad.stickY > kTilt,
                         pad.left || pad.stickX < -kTilt,
                         pad.right || pad.stickX > kTilt,
                         pad.a,
                         pad.b,
                         pad.y};
    constexpr Key kKeys[7] = {Key::Up, Key::Down, Key::Left, Key::Right, Key::Enter, Key::Escape, Key::Tab};
    for (int i = 0; i < 7; ++i) {
        if (now[i] && !held_[i]) PressGameKey(kKeys[i]);
        if (!now[i] && held_[i]) Input::ReleaseKey(kKeys[i]);
        held_[i] = now[i];
    }
}

std::string FindFont(const std::string& exeDir) {
    const auto exists = FileReadable;
    // A variable that names an unreadable file is passed over and the search goes on.
    if (const char* env = std::getenv("STACKWAY_FONT"); env && exists(env)) return env;
    // The baked atlas first: baking the TrueType file would double the start-up.
    for (const char* file : {"Comfortaa-Bold.sdf", "Comfortaa-Bold.ttf"})
        for (const char* rel : {"/fonts/", "/../fonts/", "/../../fonts/", "/../share/stackway/fonts/"}) {
            // The outer loop runs over the names, so an .sdf two levels up wins over a .ttf right
            // beside the executable.
            std::string p = exeDir + rel + file;
            if (exists(p)) return p;
        }
    for (const char* p : {"/fonts/Comfortaa-Bold.sdf", "/fonts/Comfortaa-Bold.ttf",
                          "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"})
        if (exists(p)) return p;
    return "";
}

}  // namespace sw::gl
