// Scene to FrameData: one walk over the hierarchy, reading each render component once.
#include "platform/gl/scene_reader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/model_view.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"

namespace sw::gl {

// Flattens the live scene graph into the lists a frame is drawn from, and digests those lists so
// that equal frames can be recognised. Read first takes back the buffers of the last frame, then
// Visit recurses from the parentless objects, multiplying matrices downwards and appending to
// whichever FrameData it was handed. An enabled ModelView diverts its subtree through ReadView
// into a scratch frame, with inView_ telling the trail case where it is. Effects has to begin
// before the walk and end after it, and Animating describes the most recent Read. ReadViewInsets
// needs the frame's UI laid out first.
TrailStyle TrailStyleOf(const std::string& style) {
    // The index found here is cast straight to TrailStyle, so the order of the names has to match
    // the order of its enumerators.
    static constexpr const char* kNames[] = {"ribbon",  "flame",   "rainbow", "puffs",
                                             "sparkle", "bubbles", "snow"};
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (style == kNames[i]) return static_cast<TrailStyle>(i);
    return TrailStyle::Ribbon;
}

void LaySweep(const M4& place, const std::string& style, TrailDraw& out) {
    // A gentle S across the ground from the view's left to its right (the views
    // look down -z in a left-handed world: +x is on their left), the oldest end
    // not quite faded. A ribbon takes a point every 0.07 units; the specks of a
    // particle trail are laid further apart than the avatar drops them, so each one shows.
    const bool specks = DrawnAsSpecks(TrailStyleOf(style));
    // Over the 1.2 units of the sweep, 18 points leave 17 gaps of about 0.07, and 8 points leave 7
    // gaps of about 0.17. Fewer than two would divide by zero below.
    const int points = specks ? 8 : 18;
    out.points.clear();
    out.life.clear();
    for (int i = 0; i < points; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(points - 1);
        // At f = 0 this is x = 0.6 and at f = 1 it is x = -0.6. The sine runs one full period, so
        // z is 0 at both ends and peaks at 0.15 when f = 0.25.
        out.points.push_back(place.Point({0.6f - 1.2f * f, 0, 0.15f * std::sin(f * 6.2831853f)}));
        out.life.push_back(0.2f + 0.8f * f);
    }
}

void SceneReader::Read(Engine& engine, FrameData& out) {
    effects_.Begin(engine.time().unscaledTime);
    animating_ = false;
    cameraFound_ = false;
    // Buffers are moved out before out is cleared. A view's trails join the same pool as the
    // world's, so either kind can reuse them, and the view itself is kept for its mesh list.
    for (TrailDraw& d : out.trails) spareTrails_.push_back(std::move(d));
    for (ViewDraw& v : out.views) {
        for (TrailDraw& d : v.trails) spareTrails_.push_back(std::move(d));
        v.trails.clear();
        spareViews_.push_back(std::move(v));
    }
    out.Clear();
    M4 identity;
    // The active scene goes first, so its camera wins over one in the persistent scene. Only roots
    // start a walk, since Visit reaches the children itself.
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (const auto& go : scene->objects())
            if (!go->transform()->parent()) Visit(go.get(), identity, -1, out);
    effects_.End();
    // ReadView may already have set the flag for a turning view, so the effects' answer is added
    // to it, not put in its place.
    animating_ = animating_ || effects_.Animating();
    // ViewTurn stamps the clocks it uses with the current reads_, so this has to run before the
    // counter moves on, or every clock would look stale.
    std::erase_if(viewClocks_, [this](const ViewClock& c) { return c.read != reads_; });
    ++reads_;
}

// An endless spin is taken from the shared time and needs no clock. A spin with a limited number
// of turns is timed from when this view began showing its present model.
float SceneReader::ViewTurn(const GameObject* view, const ModelView& mv, bool& turning) {
    // Real time, so the turn goes on while the game is paused.
    const double now = effects_.now();
    turning = mv.spin != 0;
    // No spin gives an angle of 0. The fmod keeps the sign, so a negative spin gives angles
    // between -360 and 0.
    if (mv.spin == 0 || mv.turns <= 0) return std::fmod(static_cast<float>(now) * mv.spin, 360.0f);
    // What it shows, by the chain of first shown children (the preview's holder, the skin, ...).
    const GameObject* model = view;
    // Following the chain to its end means that a swap at any depth along it counts as a new model
    // and restarts the turn below.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const Transform* child : model->transform()->children())
            if (child->gameObject()->activeSelf()) {
                model = child->gameObject();
                deeper = true;
                break;
            }
    }
    auto it = std::find_if(viewClocks_.begin(), viewClocks_.end(),
                           [view](const ViewClock& c) { return c.view == view; });
    if (it == viewClocks_.end()) it = viewClocks_.insert(viewClocks_.end(), {view, model, now, reads_});
    if (it->model != model) *it = {view, model, now, reads_};
    it->read = reads_;
    // The absolute value lets a backward spin run out too. With spin -90 and 2 turns, 5 seconds
    // make 450 degrees, shown as -90, and at 8 seconds the 720 are reached and the view rests.
    const double turned = (now - it->since) * std::fabs(mv.spin);
    turning = turned < 360.0 * mv.turns;
    // Resting at 0 makes no visible jump when turns is a whole number, since the last turn ends
    // there as well.
    if (!turning) return 0;
    return std::fmod(static_cast<float>(now - it->since) * mv.spin, 360.0f);
}

void SceneReader::ReadView(GameObject* go, const ModelView& mv, FrameData& out) {
    Rect rect;
    // Leaving before ViewTurn also leaves the clock unstamped, so a view without a visible rect
    // starts its turn afresh when it returns.
    if (!UI::ScreenRect(go, rect) || rect.Empty()) return;
    ViewDraw view;
    if (!spareViews_.empty()) {
        // Only the two lists are taken from the spare; the other fields start from a fresh
        // ViewDraw, so nothing of the old view shows through.
        view.meshes = std::move(spareViews_.back().meshes);
        view.meshes.clear();
        view.trails = std::move(spareViews_.back().trails);
        spareViews_.pop_back();
    }
    view.object = go;
    view.rect = rect;
    view.clip = view.rect;
    view.distance = mv.distance;
    view.focusHeight = mv.focusHeight;
    view.pitch = mv.pitch;
    view.fieldOfView = mv.fieldOfView;
    // Still means that it has no spin at all; a view that has finished its turns is not marked so.
    view.still = mv.spin == 0;
    bool turning = false;
    const M4 turn = M4::AxisAngle({0, 1, 0}, ViewTurn(go, mv, turning));
    viewModels_.Clear();
    inView_ = true;
    // The turn stands in for the parent matrix, so the models are placed around the view's own
    // origin, not where its object is in the world. The -1 keeps size groups outside the view from
    // applying.
    for (Transform* child : go->transform()->children()) Visit(child->gameObject(), turn, -1, viewModels_);
    inView_ = false;
    // Copying lets both the scratch list and the view's recycled list keep their capacity. Only
    // meshes and trails are carried over from the scratch frame.
    view.meshes.assign(viewModels_.meshes.begin(), viewModels_.meshes.end());
    for (TrailDraw& d : viewModels_.trails) view.trails.push_back(std::move(d));
    viewModels_.trails.clear();
    if (turning && (!view.meshes.empty() || !view.trails.empty())) animating_ = true;
    out.views.push_back(std::move(view));
}

void SceneReader::StockTrail(const TrailRenderer& trail, FrameData& out) {
    // Not drawn yet (the avatar stands still): room for its copy now, while the
    // frames are quiet, so that the first move's frames allocate nothing.
    if (out.trails.capacity() == out.trails.size()) out.trails.reserve(out.trails.size() + 1);
    // One spare with enough room is sufficient, so repeated calls for a waiting trail add nothing
    // once the pool holds it.
    for (const TrailDraw& d : spareTrails_)
        if (d.points.capacity() >= trail.points().capacity()) return;
    TrailDraw& d = spareTrails_.emplace_back();
    d.points.reserve(trail.points().capacity());
    d.life.reserve(trail.life().capacity());
}

// minSize is the index in out.minSizes of the nearest enclosing group, or -1 for none. An inactive
// or dead object ends the walk there, so its whole subtree is left out.
void SceneReader::Visit(GameObject* go, const M4& parent, int minSize, FrameData& out) {
    if (!go || !go->IsAlive() || !go->activeSelf()) return;
    const Transform* tr = go->transform();
    M4 world = parent * M4::TRS(tr->localPosition(), tr->localRotation(), tr->localScale());
    // What places the object comes before what it draws: its readable-size group, its pose, a view it opens.
    const MinScreenSize* group = nullptr;
    Animator* animator = nullptr;
    const ModelView* view = nullptr;
    // The first component of each role is taken even when disabled, so a later enabled one does
    // not replace it.
    for (const auto& c : go->components()) {
        auto* r = KindCast<RenderComponent>(c.get());
        if (!r || !r->IsAlive()) continue;
        if (r->role() == RenderRole::MinSize && !group)
            group = static_cast<const MinScreenSize*>(r);
        else if (r->role() == RenderRole::Pose && !animator)
            animator = static_cast<Animator*>(r);
        else if (r->role() == RenderRole::View && !view)
            view = static_cast<const ModelView*>(r);
    }
    if (group && group->enabled()) {
        // Groups form a chain by index: one nested in group 0 is stored as entry 1 with outer 0.
        // Its anchor is taken before the pose is applied, so an animation does not move it.
        const int outer = minSize;
        minSize = static_cast<int>(out.minSizes.size());
        out.minSizes.push_back({world.Point({0, 0, 0}), group->height, group->screenShare, group->maxScale,
                                group->maxWiden, outer});
    }
    // Multiplying on the right applies the pose in the object's own space, and both its components
    // and its children inherit the result.
    if (animator && animator->enabled()) world = world * effects_.Pose(*animator);
    if (view && view->enabled()) {
        ReadView(go, *view, out);
        return;  // its models live in the view, not on the board
    }

    for (const auto& c : go->components()) {
        auto* r = KindCast<RenderComponent>(c.get());
        if (!r || !r->IsAlive() || !r->enabled()) continue;
        switch (r->role()) {
            case RenderRole::Mesh: {
                const auto& mr = static_cast<const MeshRenderer&>(*r);
                MeshDraw& d = out.meshes.emplace_back();
                d.mesh = mr.mesh;
                d.model = world;
                d.color = mr.material ? mr.material->color : Color{0.85f, 0.85f, 0.88f, 1};
                d.shader = mr.material ? mr.material->shader : "lit";
                d.castShadows = mr.castShadows;
                d.minSize = minSize;
                break;
            }
            case RenderRole::Text: {
                const auto& tm = static_cast<const TextMesh&>(*r);
                TextDraw& d = out.texts.emplace_back();
                d.text = tm.text;
                d.model = world;
                d.color = tm.color;
                d.size = tm.size;
                d.billboard = tm.billboard;
                break;
            }
            case RenderRole::Trail: {
                auto& trail = static_cast<TrailRenderer&>(*r);
                // A trail in a view never moves: it is shown as the board shows it behind a sweep.
                if (!inView_) {
                    effects_.Follow(trail, world.Point({0, 0, 0}));
                    // Two points are the least that make a segment, so a shorter trail only gets
                    // its buffers prepared.
                    if (trail.points().size() < 2) {
                        StockTrail(trail, out);
                        break;
                    }
                }
                TrailDraw d;
                if (!spareTrails_.empty()) {
                    d = std::move(spareTrails_.back());
                    spareTrails_.pop_back();
                }
                if (inView_) {
                    LaySweep(world, trail.style, d);
                } else {
                    // As much room as the trail keeps, so a growing trail's copy does not reallocate.
                    d.points.reserve(trail.points().capacity());
                    d.life.reserve(trail.life().capacity());
                    d.points.assign(trail.points().begin(), trail.points().end());
                    d.life.assign(trail.life().begin(), trail.life().end());
                }
                d.color = trail.color;
                d.width = trail.width;
                d.style = trail.style;
                out.trails.push_back(std::move(d));
                break;
            }
            case RenderRole::Particles: {
                auto& ps = static_cast<ParticleSystem&>(*r);
                // The burst is handled before the particles are copied, so those it adds are in
                // this frame. Their positions are used as stored, without the world matrix.
                effects_.Burst(ps, world.Point({0, 0, 0}));
                for (const ParticleSystem::Particle& p : ps.particles()) {
                    Color c = p.color;
                    c.a = p.Alpha();
                    out.particles.push_back({p.position, p.axis, p.angle, p.size, c});
                }
                break;
            }
            case RenderRole::Camera: {
                // The first enabled camera met in the walk is used and later ones are ignored.
                if (cameraFound_) break;
                cameraFound_ = true;
                const auto& cam = static_cast<const Camera&>(*r);
                CameraDraw& d = out.camera;
                d.present = true;
                d.frameScene = cam.frameScene;
                d.world = world;
                d.fieldOfView = cam.fieldOfView;
                d.pitch = cam.pitch;
                d.margin = cam.margin;
                d.backgroundTop = cam.backgroundTop;
                d.backgroundBottom = cam.backgroundBottom;
                break;
            }
            // The first pass has already dealt with these roles.
            case RenderRole::Pose:
            case RenderRole::MinSize:
            case RenderRole::View:
                break;
        }
    }
    for (Transform* child : tr->children()) Visit(child->gameObject(), world, minSize, out);
}

// The results are fractions of the UI's height. At a height of 1000, a bar from 0 to 120 gives
// clearTop 0.12, and one starting at 850 gives clearBottom 0.15. The deepest inset on each side
// wins.
void ReadViewInsets(FrameData& f) {
    f.clearTop = f.clearBottom = 0;
    const float h = static_cast<float>(f.ui.height);
    if (h <= 0) return;
    for (const UIElement& e : f.ui.elements) {
        if (!e.visible || !e.object) continue;
        auto* inset = e.object->GetComponent<ViewInset>();
        if (!inset || !inset->enabled()) continue;
        if (e.rect.Center().y < h * 0.5f)
            f.clearTop = std::max(f.clearTop, (e.rect.y + e.rect.h) / h);
        else
            f.clearBottom = std::max(f.clearBottom, (h - e.rect.y) / h);
    }
}

// Each step is an xor followed by a multiplication, as in FNV-1a, so order matters as well as
// content. Different frames can still collide.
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
    // The UI's vertices by whole words: a full shop is thousands of them.
    const auto* words = reinterpret_cast<const uint32_t*>(f.ui.draw.vertices.data());
    const size_t nWords = f.ui.draw.vertices.size() * sizeof(UIVertex) / sizeof(uint32_t);
    for (size_t i = 0; i < nWords; ++i) h = (h ^ words[i]) * 1099511628211ull;
    for (const UIDrawCommand& c : f.ui.draw.commands) mix(c.texture.data(), c.texture.size());
    // Trails and particles enter by count alone, so their movement does not change the digest.
    size_t counts[3] = {f.trails.size(), f.particles.size(), f.ui.draw.commands.size()};
    mix(counts, sizeof counts);
    mix(&f.camera.present, sizeof f.camera.present);
    return h;
}

}  // namespace sw::gl
