// Where a frame looks from: the board framed (or the scene's camera), the light
// fitted to what is drawn, and the growth of the groups kept readable on screen.
#include <algorithm>
#include <cmath>

#include "engine/core/print_line.h"
#include "platform/gl/renderer_internal.h"

namespace sw::gl {

FrameView Renderer::PlaceCamera(const FrameData& frame, int width, int height, float dt) {
    Impl& r = *impl_;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Bounds of what is drawn, from the meshes' own boxes. A group kept readable (the
    // avatar) counts as a fixed box on its origin, so its column growing or shrinking
    // never moves the camera.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MinSizeDraw& g : frame.minSizes) {
        if (g.outer >= 0) continue;
        lo = Min3(lo, g.origin - Vec3{0.5f, 0, 0.5f});
        hi = Max3(hi, g.origin + Vec3{0.5f, g.height, 0.5f});
    }
    for (const MeshDraw& m : frame.meshes) {
        const GpuMesh* g = r.Mesh(m.mesh);
        if (!g) {
            if (std::find(r.unknownMeshes.begin(), r.unknownMeshes.end(), m.mesh) == r.unknownMeshes.end()) {
                PrintLine(stderr, {"renderer: unknown mesh \"", m.mesh, "\"; drawn as nothing"});
                r.unknownMeshes.push_back(m.mesh);
            }
            continue;
        }
        if (m.minSize >= 0) continue;
        Vec3 c[8];
        Corners(g->lo, g->hi, c);
        for (auto& p : c) {
            Vec3 w = m.model.Point(p);
            lo = Min3(lo, w);
            hi = Max3(hi, w);
        }
    }
    bool empty = lo.x > hi.x;
    if (empty) {
        lo = {-2, -0.5f, -2};
        hi = {2, 0.5f, 2};
    }

    const CameraDraw& cam = frame.camera;
    float fov = cam.present ? cam.fieldOfView : 40.0f;
    Vec3 eye, target;
    M4 proj;
    if (cam.present && !cam.frameScene) {
        eye = cam.world.Point({0, 0, 0});
        target = eye + cam.world.Dir({0, 0, 1});
        proj = M4::Perspective(fov, aspect, 0.1f, 200);
        framing_.Snap();
    } else {
        FramingInput in;
        in.lo = lo;
        in.hi = hi;
        in.aspect = aspect;
        // The board keeps clear of the HUD's marked widgets: the counter above it, the hint below it.
        in.wantTop = frame.clearTop;
        in.wantBottom = frame.clearBottom;
        in.fieldOfView = fov;
        if (cam.present) {
            in.pitch = cam.pitch;
            in.margin = cam.margin;
        }
        in.dt = dt;
        Framing f = framing_.Update(in);
        eye = f.eye;
        target = f.target;
        proj = f.Projection(fov, aspect);
    }
    M4 view = M4::LookAt(eye, target, {0, 1, 0});
    viewProj_ = proj * view;
    FrameView v;
    v.width = width;
    v.height = height;
    v.lo = lo;
    v.hi = hi;
    v.eye = eye;
    v.view = view;
    v.proj = proj;
    v.viewProj = viewProj_;
    v.camRight = {view(0, 0), view(0, 1), view(0, 2)};
    v.camUp = {view(1, 0), view(1, 1), view(1, 2)};
    // Groups kept readable grow after the framing, so a large board is framed by its own size.
    v.growth = MinSizeGrowth(frame.minSizes, viewProj_);

    // Key light from the front left, high: shadows fall away from the viewer, to the right.
    const Vec3 lightDir = M4::Normalize({-0.6f, 0.95f, -0.4f});
    Vec3 center = (lo + hi) * 0.5f;
    float radius = std::max((hi - lo).Magnitude() * 0.5f, 1.0f);
    M4 lightView = M4::LookAt(center + lightDir * (radius * 2), center, {0, 0, 1});
    Vec3 lc[8], llo{1e9f, 1e9f, 1e9f}, lhi{-1e9f, -1e9f, -1e9f};
    Corners(lo, hi, lc);
    for (auto& p : lc) {
        Vec3 q = lightView.Point(p);
        llo = Min3(llo, q);
        lhi = Max3(lhi, q);
    }
    v.lightDir = lightDir;
    v.llo = llo;
    v.lhi = lhi;
    v.lightVP =
        M4::Ortho(llo.x - 0.3f, lhi.x + 0.3f, llo.y - 0.3f, lhi.y + 0.3f, llo.z - 1.0f, lhi.z + 1.0f) *
        lightView;
    v.ortho = M4::Ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
    return v;
}

}  // namespace sw::gl
