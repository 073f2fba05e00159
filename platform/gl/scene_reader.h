// Reads the active and persistent scenes into a FrameData: world matrices from
// the transforms (an Animator's pose moves its object and everything under it),
// meshes, text, trails, confetti, the camera and the UI's 3D views. The moving
// parts (poses, trails, confetti) are the engine's Effects, stepped by this walk
// once per read; the reader only copies what they show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/effects.h"
#include "platform/gl/frame_data.h"

namespace sw {
class Engine;
class GameObject;
class ModelView;
class TrailRenderer;
}  // namespace sw

namespace sw::gl {

class SceneReader {
public:
    void Read(Engine& engine, FrameData& out);
    // Something keeps moving by itself: confetti, trails fading, a pose in progress, a turning view.
    bool Animating() const { return animating_; }

private:
    void Visit(GameObject* go, const M4& parent, int minSize, FrameData& out);
    // A ModelView's models, into out.views instead of the world.
    void ReadView(GameObject* go, const ModelView& mv, FrameData& out);
    // Degrees the view's models are turned now; `turning` false once they rest.
    float ViewTurn(const GameObject* view, const ModelView& mv, bool& turning);
    // Room for a trail's copy before it first draws.
    void StockTrail(const TrailRenderer& trail, FrameData& out);

    Effects effects_;
    // Last frame's trails and views, their buffers reused by this frame's: a steady frame allocates nothing.
    std::vector<TrailDraw> spareTrails_;
    std::vector<ViewDraw> spareViews_;
    FrameData viewModels_;
    bool animating_ = false;
    bool cameraFound_ = false;
    bool inView_ = false;  // the walk is under a ModelView: trails are laid, not followed
    // When each view shown last read began showing its model; one not read is forgotten,
    // so it turns again when next shown.
    struct ViewClock {
        const GameObject* view;
        const GameObject* model;
        double since;
        uint64_t read;
    };
    std::vector<ViewClock> viewClocks_;
    uint64_t reads_ = 0;
};

// A trail as it lies just after a sweep of the avatar across a view from its
// left to its right, in `place`'s space: what a still view of a trail (a shop
// icon) shows.
void LaySweep(const M4& place, const std::string& style, TrailDraw& out);

// Fills the frame's clearTop and clearBottom from its laid-out UI: every shown
// widget carrying a ViewInset, in the half of the screen its centre lies in.
void ReadViewInsets(FrameData& frame);

// A cheap digest of what a frame shows, to skip drawing identical frames.
uint64_t FrameHash(const FrameData& f);

}  // namespace sw::gl
