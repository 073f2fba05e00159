// The renderer: draws a FrameData with GLES 2 / WebGL 1 features only.
// Passes, in order: shadow map (depth packed into RGBA), background gradient,
// opaque meshes, confetti, trails, transparent meshes, 3D text, canvas UI (its
// draw data: one draw call per command) with each of its 3D views at its place.
// It owns its GL objects and the camera's smoothing; it never sees the scene.
#pragma once
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/font.h"
#include "platform/gl/frame_data.h"
#include "platform/gl/framing.h"

namespace sw::gl {

struct FrameView;

// A font read apart from the renderer, and why it could not be.
struct FontRead {
    Font font;
    std::string error;  // empty when read
};
#ifndef __EMSCRIPTEN__
// Reads `path` on another thread: decoding the atlas can go on while the window opens.
std::shared_future<FontRead> ReadFontMeanwhile(const std::string& path);
#endif

struct RendererOptions {
    std::string fontPath;  // a baked atlas or a TrueType file; text is skipped (with one error) when missing
    // fontPath already being read (ReadFontMeanwhile): the first Init takes it from there.
    std::shared_future<FontRead> fontRead;
    std::string assetRoot;  // where the UI's images are looked up ("Sprites/Coin" -> <root>/Sprites/Coin.png)
    int shadowMapSize = 512;
    // The driver can tell when its shaders are built without waiting for them (WebGL's
    // KHR_parallel_shader_compile, enabled by the backend): see ProgramsReady.
    bool askProgramsReady = false;
    // A still 3D view in the UI is drawn once and shown from that picture; false draws it every frame.
    bool keepStillViews = true;
#ifndef __EMSCRIPTEN__
    // Only the programs the logo's frame draws with are built by Finish; the others once a
    // frame needs them or FinishPrograms is called, whichever comes first.
    bool deferPrograms = false;
    // Where the linked programs are kept from run to run (program_cache.h), and how the
    // context's entry points are found; either empty: compiled every run.
    std::string programCachePath;
    void (*(*procAddress)(const char*))() = nullptr;
#endif
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    // Needs a current GL context. False with a message when shaders fail.
    bool Init(const RendererOptions& options, std::string& error);
    // Init in two halves, for a backend with other work to do meanwhile: Begin hands the
    // driver all there is to build (its shaders compile on the driver's side), Finish
    // waits for that and checks it. Nothing is drawn before a Finish that returned true.
    void Begin(const RendererOptions& options);
    bool Finish(std::string& error);
    // Begin in steps, each a short task: the shaders first, so they build while the
    // others make the meshes and the textures (the font atlas's among them).
    void BeginShaders(const RendererOptions& options);
    void BeginMeshes();
    void BeginTextures();
    // True once Finish would not wait for the driver (at once where it cannot tell).
    bool ProgramsReady() const;
#ifndef __EMSCRIPTEN__
    // Builds the programs deferPrograms left (at once if none): false with the failing
    // program and its log in `error`, as for Init.
    bool FinishPrograms(std::string& error);
#endif
    // Writes the programs to the options' programCachePath unless they came from there:
    // after the first frame, which it would delay, and after FinishPrograms.
    void KeepPrograms();
    // The context is gone (a phone's browser dropped it) and every GL name with it:
    // Render draws nothing until ContextRestored has built them all afresh.
    void ContextLost();
    // A new context is current: shaders, meshes, textures and the font atlas again,
    // from the options Init had. False with a message as for Init.
    bool ContextRestored(std::string& error);
    bool contextLost() const {
        return lost_;
    }
    // dt: real seconds since the last call, for the camera's easing.
    void Render(const FrameData& frame, int width, int height, float dt);
    // The last frame's pixels, RGBA rows top to bottom.
    std::vector<uint8_t> ReadPixels(int width, int height) const;
    // Frame the next frame's board at once (a new board is also noticed by itself).
    void SnapCamera();
    const M4& viewProjection() const {
        return viewProj_;
    }
    // Draw calls the last Render made (every pass).
    int drawCalls() const;
    // Pictures of still views drawn since Init: one per icon shown, unless one changes.
    int stillViewsDrawn() const;

private:
    struct Impl;
    FrameView PlaceCamera(const FrameData& frame, int width, int height, float dt);
    std::unique_ptr<Impl> impl_;
    BoardFraming framing_;
    M4 viewProj_;
    bool lost_ = false;
};

}  // namespace sw::gl
