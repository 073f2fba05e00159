// The frame body shared by the desktop loop and Emscripten's main loop: advance
// the engine, read the scenes, draw when the picture changed. The platform
// fills sw::Input before calling Frame and presents (swaps) after it.
#pragma once
#include <cstdint>
#include <string>

#include "engine/input/input.h"
#include "platform/gl/renderer.h"
#include "platform/gl/scene_reader.h"

namespace sw::gl {

struct FrontEndOptions {
    std::string assetRoot = "assets";
    std::string fontPath;
};

class FrontEnd {
public:
    // Needs a current GL context.
    bool Init(const FrontEndOptions& options, std::string& error);
    // Advances the engine by dt seconds and draws into the current framebuffer when
    // what it shows changed, or when `force` (resize, expose). True when it drew.
    bool Frame(double dt, int width, int height, bool force);
    // Something is moving or due soon, so the platform should keep calling Frame at
    // display rate; otherwise it may sleep until input arrives or a short timeout.
    bool WantsFrames() const;
    Renderer& renderer() { return renderer_; }
    const FrameData& lastFrame() const { return frame_; }
    int64_t framesDrawn() const { return drawn_; }

private:
    Renderer renderer_;
    SceneReader reader_;
    FrameData frame_;
    uint64_t lastHash_ = 0;
    bool changed_ = true;
    int64_t drawn_ = 0;
    int lastW_ = 0, lastH_ = 0;
};

// A key went down: pressed for the game, which maps arrows and WASD to moves itself.
void PressGameKey(Key k);

// The first existing of: $STACKWAY_FONT, the baked atlas (Comfortaa-Bold.sdf) and then the
// TrueType file in fonts/ next to the executable or up to two levels above it, the system's
// Comfortaa. Empty when none is found.
std::string FindFont(const std::string& exeDir);

}  // namespace sw::gl
