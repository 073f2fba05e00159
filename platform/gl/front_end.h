// The GL side the desktop and web backends share: the renderer that presents a
// frame's draw data (FrameStep decides when), the font lookup and key routing.
#pragma once
#include <cstdint>
#include <string>

#include "engine/input/input.h"
#include "platform/gl/frame_data.h"
#include "platform/gl/renderer.h"

namespace sw::gl {

struct FrontEndOptions {
    std::string assetRoot = "assets";
    std::string fontPath;
    std::shared_future<FontRead> fontRead;  // fontPath, already being read
    bool askProgramsReady = false;          // RendererOptions::askProgramsReady
#ifndef __EMSCRIPTEN__
    bool deferPrograms = false;    // RendererOptions::deferPrograms
    std::string programCachePath;  // RendererOptions::programCachePath
    void (*(*procAddress)(const char*))() = nullptr;
#endif
};

class FrontEnd {
public:
    // Needs a current GL context.
    bool Init(const FrontEndOptions& options, std::string& error);
    // Init in the renderer's two halves (Renderer::Begin, Renderer::Finish).
    void Begin(const FrontEndOptions& options);
    bool Finish(std::string& error) { return renderer_.Finish(error); }
    // Begin in the renderer's steps (Renderer::BeginShaders and the others).
    void BeginShaders(const FrontEndOptions& options);
    void BeginMeshes() { renderer_.BeginMeshes(); }
    void BeginTextures() { renderer_.BeginTextures(); }
    bool ProgramsReady() const { return renderer_.ProgramsReady(); }
    // Draws the frame into the current framebuffer; the caller swaps.
    void Present(const FrameData& frame, int width, int height, double dt);
    Renderer& renderer() { return renderer_; }
    int64_t framesDrawn() const { return drawn_; }

private:
    Renderer renderer_;
    int64_t drawn_ = 0;
};

// A key went down: pressed for the game, which maps arrows and WASD to moves itself.
void PressGameKey(Key k);

// A gamepad as keys: the d-pad and the left stick are the arrows (swipes on the
// board, focus in a panel), A is Enter, B is Escape (Back), Y is Tab (on the board
// the arrows are moves, so only Tab reaches the in-game panel's buttons). Each goes
// down once per press, so a held stick moves one step.
struct GamepadState {
    bool up = false, down = false, left = false, right = false, a = false, b = false, y = false;
    float stickX = 0, stickY = 0;  // the left stick, -1..1, y down
};
class GamepadKeys {
public:
    void Feed(const GamepadState& pad);

private:
    bool held_[7] = {};
};

// The first existing of: $STACKWAY_FONT, the baked atlas (Comfortaa-Bold.sdf) and then the
// TrueType file in fonts/ next to the executable or up to two levels above it, the system's
// Comfortaa. Empty when none is found.
std::string FindFont(const std::string& exeDir);

}  // namespace sw::gl
