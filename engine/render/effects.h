// The parts of the picture that move by themselves, stepped on real time once
// per drawn frame: animator poses, trail histories, confetti. Whoever walks the
// scenes to draw them owns one: Begin, then for each active component met its
// world placement (Pose, Follow, Burst), then End. A component not met in a
// frame was hidden: its trail and pose start afresh when it shows again, and its
// confetti in flight goes on ageing unseen.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/render.h"

namespace sw {

class Effects {
public:
    // Points a trail keeps room for from its first frame: its life at any speed the game moves.
    static constexpr size_t kTrailRoom = 256;
    // now: the engine's unscaled time.
    void Begin(double now);
    // The animator's pose for this frame, as a matrix applied to its object and children.
    Mat4 Pose(Animator& animator);
    // The trail's head is at `head` (world space) this frame.
    void Follow(TrailRenderer& trail, Vec3 head);
    // Bursts new confetti from `origin` for every Play since the last frame, and moves what flies.
    void Burst(ParticleSystem& system, Vec3 origin);
    void End();
    // Something moved by itself this frame: a pose under way, a trail, confetti.
    bool Animating() const { return animating_; }
    double now() const { return now_; }

private:
    void Age(ParticleSystem& system, bool fly);

    std::minstd_rand rng_{12345};  // own generator: confetti must not draw from the game's random numbers
    std::vector<Handle<ParticleSystem>> flying_;  // systems with confetti in flight
    uint64_t frame_ = 0;                          // frames stepped, from 1
    double now_ = 0, dt_ = 0;
    bool animating_ = false;
};

}  // namespace sw
