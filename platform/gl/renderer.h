// The renderer: draws a FrameData with GLES 2 / WebGL 1 features only.
// Passes, in order: shadow map (depth packed into RGBA), background gradient,
// opaque meshes, confetti, trails, transparent meshes, 3D text, screen labels,
// canvas UI (its draw data: one draw call per command), 2D overlay.
// It owns its GL objects and the camera's smoothing; it never sees the scene.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/font.h"
#include "platform/gl/frame_data.h"

namespace sw::gl {

struct FrameView;

struct RendererOptions {
    std::string fontPath;   // a TrueType file; text is skipped (with one error) when missing
    std::string assetRoot;  // where overlay sprites are looked up ("Sprites/Coin" -> <root>/Sprites/Coin.png)
    int shadowMapSize = 512;
};

// Where the camera stands so that bounds fill a portrait (or any) view: looking
// down at `pitchDeg` towards +z (the board's far side), every corner of the box
// inside the view less `margin` on each side.
struct CameraFit {
    Vec3 eye, target;
    float nearZ = 0.1f, farZ = 100;
};
CameraFit FitCamera(Vec3 boundsMin, Vec3 boundsMax, float aspect, float fovYDeg, float pitchDeg, float margin);

class Renderer {
public:
    Renderer();
    ~Renderer();
    // Needs a current GL context. False with a message when shaders fail.
    bool Init(const RendererOptions& options, std::string& error);
    // dt: real seconds since the last call, for the camera's easing.
    void Render(const FrameData& frame, int width, int height, float dt);
    // The last frame's pixels, RGBA rows top to bottom.
    std::vector<uint8_t> ReadPixels(int width, int height) const;
    // Snap the camera to its framing on the next frame (a new level).
    void SnapCamera() { cameraValid_ = false; }
    const M4& viewProjection() const { return viewProj_; }

private:
    struct Impl;
    FrameView PlaceCamera(const FrameData& frame, int width, int height, float dt);
    std::unique_ptr<Impl> impl_;
    bool cameraValid_ = false;
    Vec3 eye_, target_;
    float bandTop_ = 0, bandBottom_ = 0;  // shares of the height kept for screen labels
    M4 viewProj_;
};

}  // namespace sw::gl
