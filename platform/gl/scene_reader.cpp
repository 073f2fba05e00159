// Scene to FrameData, and the front-end-only animation state behind it.
#include "platform/gl/scene_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/model_view.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"

namespace sw::gl {
namespace {

constexpr float kPi = 3.14159265f;

float Hop(float phase) { return 4 * phase * (1 - phase); }  // 0..1..0 over phase 0..1
float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

const Color kConfetti[] = {{1.00f, 0.55f, 0.62f, 1}, {1.00f, 0.82f, 0.36f, 1}, {0.50f, 0.85f, 0.72f, 1},
                           {0.52f, 0.70f, 1.00f, 1}, {0.78f, 0.60f, 1.00f, 1}, {1.00f, 0.66f, 0.42f, 1}};

}  // namespace

M4 Pose::Matrix() const {
    return M4::Translate({0, offsetY, 0}) * M4::AxisAngle({0, 1, 0}, spin) * M4::AxisAngle({1, 0, 0}, lean) *
           M4::AxisAngle({0, 0, 1}, tilt) * M4::Scale({scaleXZ, scaleY, scaleXZ});
}

Pose Pose::Lerp(const Pose& a, const Pose& b, float t) {
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    return {l(a.offsetY, b.offsetY), l(a.spin, b.spin), l(a.lean, b.lean), l(a.tilt, b.tilt), l(a.scaleY, b.scaleY),
            l(a.scaleXZ, b.scaleXZ)};
}

float Pose::DistanceTo(const Pose& o) const {
    return std::fabs(offsetY - o.offsetY) * 10 + std::fabs(spin - o.spin) / 30 + std::fabs(lean - o.lean) / 30 +
           std::fabs(tilt - o.tilt) / 30 + std::fabs(scaleY - o.scaleY) * 10 + std::fabs(scaleXZ - o.scaleXZ) * 10;
}

Pose PoseFor(const std::string& state, double seconds, bool& moving) {
    float t = static_cast<float>(seconds);
    Pose p;
    moving = false;
    if (state == "Dash") {
        p.lean = 16;
        p.scaleY = 0.88f;
        p.scaleXZ = 1.07f;
    } else if (state == "Idle1") {
        // Breathing, three slow breaths and then still (no frames are drawn for a still board).
        const float period = 1.6f, length = period * 3;
        if (t < length) {
            float fade = 1 - SmoothStep((t - length + period) / period);
            float b = std::sin(2 * kPi * t / period) * 0.035f * fade;
            p.scaleY = 1 + b;
            p.scaleXZ = 1 - b * 0.5f;
            moving = true;
        }
    } else if (state == "Idle2") {
        // Bobbing and swaying.
        const float period = 1.0f, length = period * 4;
        if (t < length) {
            float fade = 1 - SmoothStep((t - length + period) / period);
            p.offsetY = 0.035f * (0.5f - 0.5f * std::cos(2 * kPi * t / period)) * fade;
            p.tilt = 5 * std::sin(kPi * t / period) * fade;
            moving = true;
        }
    } else if (state == "Win1") {
        // Two jumps with a squash at each landing.
        const float hop = 0.55f;
        if (t < hop * 2 + 0.2f) {
            float ph = std::fmod(t, hop) / hop;
            if (t < hop * 2) {
                p.offsetY = 0.45f * Hop(ph);
                float land = std::max(0.0f, 1 - std::min(ph, 1 - ph) * 8);
                p.scaleY = 1 - 0.12f * land;
                p.scaleXZ = 1 + 0.06f * land;
            }
            moving = true;
        }
    } else if (state == "Win2") {
        // A spin in the air.
        const float length = 0.9f;
        if (t < length) {
            float k = t / length;
            p.spin = 360 * SmoothStep(k);
            p.offsetY = 0.3f * Hop(k);
            moving = true;
        }
    } else if (state == "Win3") {
        // A wave: rocking side to side, settling.
        const float length = 1.8f;
        if (t < length) {
            float fade = 1 - t / length;
            p.tilt = 14 * std::sin(2 * kPi * t / 0.6f) * fade;
            p.offsetY = 0.06f * std::fabs(std::sin(2 * kPi * t / 0.6f)) * fade;
            moving = true;
        }
    } else if (state == "Lose") {
        // Slumped and tilted back; held.
        float k = SmoothStep(t / 0.45f);
        p.scaleY = 1 - 0.2f * k;
        p.scaleXZ = 1 + 0.06f * k;
        p.lean = -18 * k;
        p.tilt = 9 * k;
        moving = t < 0.45f;
    }
    return p;
}

M4 SceneReader::PoseMatrix(const Animator& a) {
    PoseState& s = poses_[a.InstanceId()];
    bool fresh = !s.seen && s.bools.empty() && s.triggerTime < 0;
    s.seen = true;
    bool boolsChanged = a.bools != s.bools;
    bool newTrigger = !a.lastTrigger.empty() && a.lastTriggerTime > s.triggerTime;
    if (boolsChanged) {
        s.bools = a.bools;
        s.boolTime = now_;
    }
    if (newTrigger) {
        // A trigger fired in the same frame as a bool change wins: "Lose" comes with "Dash" false.
        s.triggerTime = a.lastTriggerTime;
        s.state = a.lastTrigger;
        s.stateStart = now_;
    } else if (boolsChanged) {
        s.state = a.GetBool("Dash") ? "Dash" : a.GetBool("Idle1") ? "Idle1" : a.GetBool("Idle2") ? "Idle2" : "";
        s.stateStart = now_;
    }
    bool moving = false;
    Pose target = PoseFor(s.state, now_ - s.stateStart, moving);
    if (fresh) {
        s.current = target;
    } else {
        // Ease between poses; timed motions follow closely, holds blend in.
        float rate = moving ? 30.0f : 14.0f;
        s.current = Pose::Lerp(s.current, target, 1 - std::exp(-static_cast<float>(dt_) * rate));
    }
    if (moving || s.current.DistanceTo(target) > 0.01f) animating_ = true;
    return s.current.Matrix();
}

void SceneReader::Read(Engine& engine, FrameData& out) {
    double t = engine.time().unscaledTime;
    dt_ = std::clamp(t - now_, 0.0, 0.1);
    now_ = t;
    animating_ = false;
    cameraFound_ = false;
    for (TrailDraw& d : out.trails) spareTrails_.push_back(std::move(d));
    for (ViewDraw& v : out.views) spareViews_.push_back(std::move(v));
    out.Clear();
    for (auto& [id, s] : trails_) s.seen = false;
    for (auto& [id, s] : particles_) s.seen = false;
    for (auto& [id, s] : poses_) s.seen = false;
    M4 identity;
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (const auto& go : scene->objects())
            if (!go->transform()->parent()) Visit(go.get(), identity, -1, out);
    // Forget the state of components that are gone.
    std::erase_if(trails_, [](auto& kv) { return !kv.second.seen; });
    std::erase_if(poses_, [](auto& kv) { return !kv.second.seen; });
    // Confetti in flight outlives its emitter.
    for (auto& [id, s] : particles_) {
        if (s.seen) continue;
        for (Particle& p : s.particles) {
            p.age += static_cast<float>(dt_);
        }
        std::erase_if(s.particles, [](const Particle& p) { return p.age >= p.life; });
    }
    std::erase_if(particles_, [](auto& kv) { return !kv.second.seen && kv.second.particles.empty(); });
}

void SceneReader::ReadView(GameObject* go, const ModelView& mv, FrameData& out) {
    Rect rect;
    if (!UI::ScreenRect(go, rect) || rect.Empty()) return;
    ViewDraw view;
    if (!spareViews_.empty()) {
        view.meshes = std::move(spareViews_.back().meshes);
        view.meshes.clear();
        spareViews_.pop_back();
    }
    view.object = go;
    view.rect = rect;
    view.clip = view.rect;
    view.distance = mv.distance;
    view.focusHeight = mv.focusHeight;
    view.pitch = mv.pitch;
    view.fieldOfView = mv.fieldOfView;
    // Real time, so the turn goes on while the game is paused.
    const M4 turn = M4::AxisAngle({0, 1, 0}, std::fmod(static_cast<float>(now_) * mv.spin, 360.0f));
    viewModels_.Clear();
    for (Transform* child : go->transform()->children()) Visit(child->gameObject(), turn, -1, viewModels_);
    view.meshes.assign(viewModels_.meshes.begin(), viewModels_.meshes.end());
    for (TrailDraw& d : viewModels_.trails) spareTrails_.push_back(std::move(d));
    if (mv.spin != 0 && !view.meshes.empty()) animating_ = true;
    out.views.push_back(std::move(view));
}

void SceneReader::Visit(GameObject* go, const M4& parent, int minSize, FrameData& out) {
    if (!go || !go->IsAlive() || !go->activeSelf()) return;
    const Transform* tr = go->transform();
    M4 world = parent * M4::TRS(tr->localPosition(), tr->localRotation(), tr->localScale());
    if (auto* ms = go->GetComponent<MinScreenSize>(); ms && ms->enabled()) {
        const int outer = minSize;
        minSize = static_cast<int>(out.minSizes.size());
        out.minSizes.push_back({world.Point({0, 0, 0}), ms->height, ms->screenShare, ms->maxScale, ms->maxWiden, outer});
    }
    if (auto* anim = go->GetComponent<Animator>(); anim && anim->enabled()) world = world * PoseMatrix(*anim);
    float dt = static_cast<float>(dt_);

    if (auto* mv = go->GetComponent<ModelView>(); mv && mv->enabled()) {
        ReadView(go, *mv, out);
        return;  // its models live in the view, not on the board
    }

    for (const auto& c : go->components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->IsAlive() || !b->enabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(b)) {
            MeshDraw d;
            d.mesh = mr->mesh;
            d.model = world;
            d.color = mr->material ? mr->material->color : Color{0.85f, 0.85f, 0.88f, 1};
            d.shader = mr->material ? mr->material->shader : "lit";
            d.castShadows = mr->castShadows;
            d.minSize = minSize;
            out.meshes.push_back(std::move(d));
        } else if (auto* tm = dynamic_cast<TextMesh*>(b)) {
            TextDraw d;
            d.text = tm->text;
            d.model = world;
            d.color = tm->color;
            d.size = tm->size;
            d.billboard = tm->billboard;
            out.texts.push_back(std::move(d));
        } else if (auto* trail = dynamic_cast<TrailRenderer*>(b)) {
            TrailState& s = trails_[trail->InstanceId()];
            s.seen = true;
            // Room for a trail at full length (a point per 0.04 units at the avatar's speed):
            // a growing trail reallocates no frame.
            constexpr size_t kTrailRoom = 256;
            if (s.points.capacity() < kTrailRoom) {
                s.points.reserve(kTrailRoom);
                s.times.reserve(kTrailRoom);
            }
            Vec3 p = world.Point({0, 0, 0});
            // A jump across the board (a new level) starts a new trail.
            if (!s.points.empty() && (p - s.points.back()).Magnitude() > 3.0f) {
                s.points.clear();
                s.times.clear();
            }
            if (s.points.empty() || (p - s.points.back()).Magnitude() > 0.04f) {
                s.points.push_back(p);
                s.times.push_back(now_);
            } else {
                s.times.back() = std::max(s.times.back(), now_ - trail->time * 0.25);
            }
            while (!s.times.empty() && now_ - s.times.front() > trail->time) {
                s.points.erase(s.points.begin());
                s.times.erase(s.times.begin());
            }
            TrailDraw d;
            if (!spareTrails_.empty()) {
                d = std::move(spareTrails_.back());
                spareTrails_.pop_back();
                d.points.clear();
                d.life.clear();
            }
            d.points.reserve(s.points.capacity());
            d.life.reserve(s.points.capacity());
            d.color = trail->color;
            d.width = trail->width;
            d.style = trail->style;
            for (size_t i = 0; i < s.points.size(); ++i) {
                d.points.push_back(s.points[i]);
                d.life.push_back(std::clamp(1.0f - static_cast<float>((now_ - s.times[i]) / std::max(trail->time, 0.01f)), 0.0f, 1.0f));
            }
            if (s.points.size() >= 2) {
                out.trails.push_back(std::move(d));
                animating_ = true;
            } else {
                spareTrails_.push_back(std::move(d));
            }
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(b)) {
            ParticleState& s = particles_[ps->InstanceId()];
            if (!s.seen && s.playCount == 0 && s.particles.empty()) s.playCount = ps->playCount > 0 && ps->playStartTime < now_ - ps->duration ? ps->playCount : 0;
            s.seen = true;
            Vec3 origin = world.Point({0, 0, 0});
            if (ps->playCount > s.playCount) {
                s.playCount = ps->playCount;
                std::uniform_real_distribution<float> u(0, 1);
                for (int i = 0; i < ps->count; ++i) {
                    Particle p;
                    float a = u(rng_) * 2 * kPi, r = 0.6f + u(rng_) * 2.2f;
                    p.position = origin + Vec3{(u(rng_) - 0.5f) * 0.4f, 0, (u(rng_) - 0.5f) * 0.4f};
                    p.velocity = {std::cos(a) * r, 4.5f + u(rng_) * 3.0f, std::sin(a) * r};
                    p.axis = M4::Normalize({u(rng_) - 0.5f, u(rng_) - 0.5f, u(rng_) - 0.5f});
                    p.angle = u(rng_) * 360;
                    p.spin = 360 + u(rng_) * 540;
                    p.size = 0.11f + u(rng_) * 0.06f;
                    p.life = ps->duration * (0.8f + 0.4f * u(rng_));
                    Color base = kConfetti[static_cast<size_t>(u(rng_) * 5.999f)];
                    p.color = Lerp(base, ps->color, 0.25f);
                    s.particles.push_back(p);
                }
            }
            for (Particle& p : s.particles) {
                p.age += dt;
                p.velocity.y -= 9.0f * dt;
                p.velocity = p.velocity * std::exp(-1.6f * dt);  // air drag: confetti floats down
                p.position += p.velocity * dt;
                p.angle += p.spin * dt;
            }
            std::erase_if(s.particles, [](const Particle& p) { return p.age >= p.life; });
            for (const Particle& p : s.particles) {
                Color c = p.color;
                c.a = std::clamp((p.life - p.age) / 0.3f, 0.0f, 1.0f);
                out.particles.push_back({p.position, p.axis, p.angle, p.size, c});
            }
            if (!s.particles.empty()) animating_ = true;
        } else if (auto* cam = dynamic_cast<Camera*>(b); cam && !cameraFound_) {
            cameraFound_ = true;
            CameraDraw& d = out.camera;
            d.present = true;
            d.frameScene = cam->frameScene;
            d.world = world;
            d.fieldOfView = cam->fieldOfView;
            d.pitch = cam->pitch;
            d.margin = cam->margin;
            d.backgroundTop = cam->backgroundTop;
            d.backgroundBottom = cam->backgroundBottom;
        }
    }
    for (Transform* child : tr->children()) Visit(child->gameObject(), world, minSize, out);
}

void ReadViewInsets(FrameData& f) {
    f.clearTop = f.clearBottom = 0;
    const float h = static_cast<float>(f.ui.height);
    if (h <= 0) return;
    for (const UIElement& e : f.ui.elements) {
        if (!e.visible || !e.object) continue;
        auto* inset = e.object->GetComponent<ViewInset>();
        if (!inset || !inset->enabled()) continue;
        if (e.rect.Center().y < h * 0.5f) f.clearTop = std::max(f.clearTop, (e.rect.y + e.rect.h) / h);
        else f.clearBottom = std::max(f.clearBottom, (h - e.rect.y) / h);
    }
}

uint64_t FrameHash(const FrameData& f) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const MeshDraw& m : f.meshes) {
        mix(m.mesh.data(), m.mesh.size());
        mix(m.model.data(), sizeof(float) * 16);
        mix(&m.color, sizeof m.color);
    }
    for (const TextDraw& t : f.texts) {
        mix(t.text.data(), t.text.size());
        mix(t.model.data(), sizeof(float) * 16);
        mix(&t.color, sizeof t.color);
        mix(&t.size, sizeof t.size);
    }
    for (const DrawCommand2D& c : f.overlay.commands) {
        float v[6] = {c.x, c.y, c.w, c.h, c.radius, static_cast<float>(c.kind)};
        mix(v, sizeof v);
        mix(&c.color, sizeof c.color);
        mix(c.text.data(), c.text.size());
        mix(c.sprite.data(), c.sprite.size());
    }
    // The UI's vertices by whole words: a full shop is thousands of them.
    const auto* words = reinterpret_cast<const uint32_t*>(f.ui.draw.vertices.data());
    const size_t nWords = f.ui.draw.vertices.size() * sizeof(UIVertex) / sizeof(uint32_t);
    for (size_t i = 0; i < nWords; ++i) h = (h ^ words[i]) * 1099511628211ull;
    for (const UIDrawCommand& c : f.ui.draw.commands) mix(c.texture.data(), c.texture.size());
    size_t counts[3] = {f.trails.size(), f.particles.size(), f.ui.draw.commands.size()};
    mix(counts, sizeof counts);
    mix(&f.camera.present, sizeof f.camera.present);
    return h;
}

}  // namespace sw::gl
