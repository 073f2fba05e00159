// Reads the active and persistent scenes into a FrameData, read-only: world
// matrices from the transforms, materials, text, the camera, and the state
// that only the front end keeps (trail histories, confetti, the avatar's pose
// blending). Animator parameters become an extra pose transform on the
// object that carries the Animator, applied to it and its children.
#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/gl/frame_data.h"

namespace sw {
class Engine;
class GameObject;
class Animator;
class ModelView;
}  // namespace sw

namespace sw::gl {

// The pose of an avatar in its own space: applied as T(offset) Ry(spin) Rx(lean) Rz(tilt) S(squash).
struct Pose {
    float offsetY = 0, spin = 0, lean = 0, tilt = 0, scaleY = 1, scaleXZ = 1;
    M4 Matrix() const;
    static Pose Lerp(const Pose& a, const Pose& b, float t);
    float DistanceTo(const Pose& o) const;
};

// What an Animator shows: "Dash", "Idle1", "Idle2", "Win1".."Win3", "Lose" or "" (rest),
// and for how long, in seconds. Timed poses (idles, wins) end at rest; Dash and Lose hold.
Pose PoseFor(const std::string& state, double seconds, bool& stillMoving);

class SceneReader {
public:
    // now: real seconds since start-up (the engine's unscaled time).
    void Read(Engine& engine, FrameData& out);
    // Something keeps moving by itself: confetti, trails fading, a pose in progress.
    bool Animating() const { return animating_; }

private:
    struct TrailState {
        std::vector<Vec3> points;
        std::vector<double> times;
        bool seen = false;
    };
    struct Particle {
        Vec3 position, velocity, axis;
        float angle = 0, spin = 0, size = 0.1f, life = 1, age = 0;
        Color color;
    };
    struct ParticleState {
        int playCount = 0;
        std::vector<Particle> particles;
        bool seen = false;
    };
    struct PoseState {
        std::map<std::string, bool> bools;
        double boolTime = -1;
        double triggerTime = -1;
        std::string state;
        double stateStart = 0;
        Pose current;
        bool seen = false;
    };

    void Visit(GameObject* go, const M4& parent, int minSize, FrameData& out);
    // A ModelView's models, into out.views instead of the world.
    void ReadView(GameObject* go, const ModelView& mv, FrameData& out);
    M4 PoseMatrix(const Animator& a);

    std::map<uint64_t, TrailState> trails_;
    std::map<uint64_t, ParticleState> particles_;
    std::map<uint64_t, PoseState> poses_;
    // Last frame's trails and views, their buffers reused by this frame's: a steady frame allocates nothing.
    std::vector<TrailDraw> spareTrails_;
    std::vector<ViewDraw> spareViews_;
    FrameData viewModels_;
    std::minstd_rand rng_{12345};  // own generator: confetti must not draw from the game's random numbers
    double now_ = 0, dt_ = 0;
    bool animating_ = false;
    bool cameraFound_ = false;
};

// Fills the frame's clearTop and clearBottom from its laid-out UI: every shown
// widget carrying a ViewInset, in the half of the screen its centre lies in.
void ReadViewInsets(FrameData& frame);

// A cheap digest of what a frame shows, to skip drawing identical frames.
uint64_t FrameHash(const FrameData& f);

}  // namespace sw::gl
