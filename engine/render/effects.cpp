// Poses eased on real time, trails that follow their object and fade, and
// confetti thrown up at each Play that falls under gravity and air drag.
#include "engine/render/effects.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

constexpr float kPi = 3.14159265f;
// Room for a trail at full length (a point per 0.04 units at the avatar's speed): a growing trail reallocates
// no frame.

const Color kConfetti[] = {{1.00f, 0.55f, 0.62f, 1}, {1.00f, 0.82f, 0.36f, 1}, {0.50f, 0.85f, 0.72f, 1},
                           {0.52f, 0.70f, 1.00f, 1}, {0.78f, 0.60f, 1.00f, 1}, {1.00f, 0.66f, 0.42f, 1}};

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

float ParticleSystem::Particle::Alpha() const {
    return std::clamp((life - age) / 0.3f, 0.0f, 1.0f);
}

void Effects::Begin(double now) {
    ++frame_;
    dt_ = std::clamp(now - now_, 0.0, 0.1);
    now_ = now;
    animating_ = false;
}

Mat4 Effects::Pose(Animator& a) {
    Animator::Shown& s = a.shown_;
    if (a.steppedFrame_ + 1 != frame_) s = {};  // hidden last frame: from its default state
    a.steppedFrame_ = frame_;
    const bool fresh = s.boolsSeen == 0 && s.triggerTime < 0;
    const bool boolsChanged = a.boolsVersion_ != s.boolsSeen;
    const bool newTrigger = !a.lastTrigger.empty() && a.lastTriggerTime > s.triggerTime;
    const AnimatorController* c = a.controller.get();
    auto index = [c](const AnimatorController::State* st) {
        return st ? static_cast<int>(st - c->states.data()) : -1;
    };
    if (boolsChanged) s.boolsSeen = a.boolsVersion_;
    if (newTrigger) {
        // A trigger fired in the same frame as a bool change wins: losing comes with the dash ended.
        s.triggerTime = a.lastTriggerTime;
        s.state = c ? index(c->ForTrigger(a.lastTrigger)) : -1;
        s.stateStart = now_;
    } else if (boolsChanged) {
        s.state = c ? index(c->ForBools([&a](const std::string& name) { return a.GetBool(name); })) : -1;
        s.stateStart = now_;
    }
    bool moving = false;
    const sw::Pose target =
        s.state >= 0 ? c->states[static_cast<size_t>(s.state)].motion.Sample(now_ - s.stateStart, moving)
                     : sw::Pose{};
    if (fresh) {
        s.current = target;
    } else {
        // Ease between poses; timed motions follow closely, holds blend in.
        float rate = moving ? 30.0f : 14.0f;
        s.current = Pose::Lerp(s.current, target, 1 - std::exp(-static_cast<float>(dt_) * rate));
    }
    if (moving || s.current.DistanceTo(target) > 0.01f)
        animating_ = true;
    else
        s.current = target;  // arrived: easing alone never gets there, and would redraw every frame
    return s.current.Matrix();
}

void Effects::Follow(TrailRenderer& trail, Vec3 p) {
    auto& points = trail.points_;
    auto& times = trail.times_;
    // Hidden last frame, or a jump across the board (a new level): a new trail.
    if (trail.steppedFrame_ + 1 != frame_ || (!points.empty() && (p - points.back()).Magnitude() > 3.0f)) {
        points.clear();
        times.clear();
    }
    trail.steppedFrame_ = frame_;
    if (points.capacity() < kTrailRoom) {
        points.reserve(kTrailRoom);
        times.reserve(kTrailRoom);
        trail.life_.reserve(kTrailRoom);
    }
    if (points.empty() || (p - points.back()).Magnitude() > 0.04f) {
        points.push_back(p);
        times.push_back(now_);
    } else {
        times.back() = std::max(times.back(), now_ - trail.time * 0.25);
    }
    size_t gone = 0;
    while (gone < times.size() && now_ - times[gone] > trail.time) ++gone;
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(gone));
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(gone));
    trail.life_.clear();
    for (double t : times)
        trail.life_.push_back(
            std::clamp(1.0f - static_cast<float>((now_ - t) / std::max(trail.time, 0.01f)), 0.0f, 1.0f));
    if (points.size() >= 2) animating_ = true;
}

void Effects::Burst(ParticleSystem& ps, Vec3 origin) {
    auto& particles = ps.particles_;
    // Hidden with nothing in flight: seen afresh, as if new.
    if (ps.steppedFrame_ + 1 != frame_ && particles.empty()) ps.shownPlays_ = 0;
    ps.steppedFrame_ = frame_;
    // A burst played long before it first showed is over: never thrown late.
    if (ps.shownPlays_ == 0 && particles.empty())
        ps.shownPlays_ = ps.playCount > 0 && ps.playStartTime < now_ - ps.duration ? ps.playCount : 0;
    if (ps.playCount > ps.shownPlays_) {
        ps.shownPlays_ = ps.playCount;
        particles.reserve(particles.size() + static_cast<size_t>(std::max(ps.count, 0)));
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < ps.count; ++i) {
            ParticleSystem::Particle p;
            float a = u(rng_) * 2 * kPi, r = 0.6f + u(rng_) * 2.2f;
            p.position = origin + Vec3{(u(rng_) - 0.5f) * 0.4f, 0, (u(rng_) - 0.5f) * 0.4f};
            p.velocity = {std::cos(a) * r, 4.5f + u(rng_) * 3.0f, std::sin(a) * r};
            p.axis = Mat4::Normalize({u(rng_) - 0.5f, u(rng_) - 0.5f, u(rng_) - 0.5f});
            p.angle = u(rng_) * 360;
            p.spin = 360 + u(rng_) * 540;
            p.size = 0.11f + u(rng_) * 0.06f;
            p.life = ps.duration * (0.8f + 0.4f * u(rng_));
            Color base = kConfetti[static_cast<size_t>(u(rng_) * 5.999f)];
            p.color = Mix(base, ps.color, 0.25f);
            particles.push_back(p);
        }
    }
    Age(ps, true);
    if (particles.empty()) return;
    animating_ = true;
    Handle<ParticleSystem> h(&ps);
    if (std::find(flying_.begin(), flying_.end(), h) == flying_.end()) flying_.push_back(h);
}

void Effects::Age(ParticleSystem& ps, bool fly) {
    const float dt = static_cast<float>(dt_);
    for (ParticleSystem::Particle& p : ps.particles_) {
        p.age += dt;
        if (!fly) continue;
        p.velocity.y -= 9.0f * dt;
        p.velocity = p.velocity * std::exp(-1.6f * dt);  // air drag: confetti floats down
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(ps.particles_, [](const ParticleSystem::Particle& p) { return p.age >= p.life; });
}

void Effects::End() {
    // Confetti of a hidden emitter ages unseen; a destroyed one's is gone with it.
    std::erase_if(flying_, [this](const Handle<ParticleSystem>& h) {
        ParticleSystem* ps = h.Get();
        if (!ps) return true;
        if (ps->steppedFrame_ != frame_) Age(*ps, false);
        return ps->particles_.empty();
    });
}

}  // namespace sw
