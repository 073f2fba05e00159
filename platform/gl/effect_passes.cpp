// Confetti and trails, drawn from the engine's simulation in the frame data:
// tumbling two-sided cards, and ribbons or specks fading with age.
#include <algorithm>
#include <cmath>

#include "platform/gl/renderer_internal.h"

namespace sw::gl {

// Confetti: small two-sided cards, shaded by how they face the light as they tumble.
void Renderer::Impl::ConfettiPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    if (frame.particles.empty()) return;
    {
        // A scratch buffer shared with TrailPass; clearing keeps its capacity, so a steady frame
        // need not allocate. All cards go into it and out in one draw call.
        std::vector<float>& verts = r.effectVertices;
        verts.clear();
        for (const ParticleDraw& p : frame.particles) {
            M4 rot = M4::AxisAngle(p.axis, p.angle);
            // Half extents of the card: it is `size` wide and 0.64 of that high.
            Vec3 a = rot.Dir({p.size * 0.5f, 0, 0}), b = rot.Dir({0, p.size * 0.32f, 0});
            Vec3 n = M4::Normalize(Vec3::Cross(a, b));
            // The absolute value lights both faces alike. Brightness runs from 0.62 for a card
            // edge-on to the light up to 1 for one facing it.
            float shade = 0.62f + 0.38f * std::fabs(Vec3::Dot(n, v.lightDir));
            Color c{p.color.r * shade, p.color.g * shade, p.color.b * shade, p.color.a};
            Vec3 q[4] = {p.position - a - b, p.position + a - b, p.position + a + b, p.position - a + b};
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order) verts.insert(verts.end(), {q[i].x, q[i].y, q[i].z, c.r, c.g, c.b, c.a});
        }
        r.UseColor(v.viewProj);
        glEnable(GL_BLEND);
        // GL_ONE adds the source colour as it is, so this blend expects shader output already
        // multiplied by alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        r.Stream(verts);
        r.Layout(4);
        CountDraw();
        // Seven floats a vertex: three of position, four of colour.
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 7));
    }
}

// Trails: flat ribbons along the ground, narrowing and fading with age.
void Renderer::Impl::TrailPass(const FrameView& v, const std::vector<TrailDraw>& trails) {
    Impl& r = *this;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Trails still test against depth but do not write it, so overlapping parts of a ribbon blend
    // instead of cutting each other out.
    glDepthMask(GL_FALSE);
    r.UseColor(v.viewProj);
    std::vector<float>& verts = r.effectVertices;
    for (const TrailDraw& t : trails) {
        if (t.points.size() < 2) continue;
        // Each trail is drawn by itself, since one strip through several would join them with
        // stray triangles.
        verts.clear();
        const size_t n = t.points.size();
        const TrailStyle style = TrailStyleOf(t.style);
        const bool specks = DrawnAsSpecks(style);
        for (size_t i = 0; i < n; ++i) {
            // Life falls from 1 to 0 with age and also scales alpha. Points without an entry count
            // as fresh.
            float life = i < t.life.size() ? t.life[i] : 1.0f;
            Color k = t.color;
            if (style == TrailStyle::Rainbow) {
                // Hue walks along the trail, so the colours seem to flow behind the avatar.
                float h = std::fmod(static_cast<float>(i) * 0.09f, 1.0f) * 6.0f;
                // `h` runs from 0 to 6 round the colour wheel. At point 4 it is 2.16, which gives
                // red 0, green 1 and blue 0.16; the wheel closes after about 11 points.
                k = {std::clamp(std::fabs(h - 3) - 1, 0.0f, 1.0f),
                     std::clamp(2 - std::fabs(h - 2), 0.0f, 1.0f),
                     std::clamp(2 - std::fabs(h - 4), 0.0f, 1.0f), t.color.a};
            } else if (style == TrailStyle::Flame) {
                k = Lerp(Color{1.0f, 0.85f, 0.2f, t.color.a}, t.color, life);
            }
            const Vec3 p = t.points[i];
            if (specks) {
                // Specks every few centimetres along the path, however fast the avatar went.
                const Vec3 next = i + 1 < n ? t.points[i + 1] : p;
                const float nextLife = i + 1 < t.life.size() ? t.life[i + 1] : life;
                // A gap of 0.5 gives 4 specks. The cap of 16 bounds the work for a long jump, and
                // the last point, with nothing after it, gets one.
                const int steps =
                    i + 1 < n ? std::clamp(static_cast<int>((next - p).Magnitude() / 0.12f), 1, 16) : 1;
                for (int j = 0; j < steps; ++j) {
                    const float f = static_cast<float>(j) / static_cast<float>(steps);
                    const float l = life + (nextLife - life) * f;
                    const float al = k.a * l;
                    // `j` stays below 16, so each speck of the trail has its own number: point 2,
                    // speck 3 is 35. It varies specks without random numbers, so nothing flickers
                    // between frames from chance.
                    const int seq = static_cast<int>(i) * 16 + j;
                    float size = t.width * 0.4f, rise = 0;
                    // A puff swells from 0.6 to 1.8 times its size as it fades.
                    if (style == TrailStyle::Puffs) size *= 0.6f + 1.2f * (1 - l);
                    if (style == TrailStyle::Bubbles)
                        rise = 0.45f * (1 - l) + 0.05f * static_cast<float>(seq % 3);
                    // Snow sinks with age, from 0.45 down to -0.05, where bubbles climb.
                    if (style == TrailStyle::Snow) rise = 0.5f * l - 0.05f;
                    if (style == TrailStyle::Sparkle) size *= seq % 2 ? 0.55f : 1.0f;
                    const Vec3 c = p + (next - p) * f + Vec3{0, 0.12f + rise, 0};
                    // Built on the camera's own axes, so the quad faces the viewer from wherever
                    // it looks.
                    const Vec3 rx = v.camRight * size, uy = v.camUp * size;
                    // A diamond for sparks, a square for the rest, facing the camera.
                    Vec3 q[4];
                    if (style == TrailStyle::Sparkle) {
                        q[0] = c + uy;
                        q[1] = c + rx;
                        q[2] = c - uy;
                        q[3] = c - rx;
                    } else {
                        q[0] = c - rx + uy;
                        q[1] = c + rx + uy;
                        q[2] = c + rx - uy;
                        q[3] = c - rx - uy;
                    }
                    for (int idx : {0, 1, 2, 0, 2, 3})
                        verts.insert(verts.end(), {q[idx].x, q[idx].y, q[idx].z, k.r, k.g, k.b, al});
                }
                continue;
            }
            // The direction runs from the previous point to the next, which smooths corners; at
            // the ends the point itself stands in for the missing neighbour.
            Vec3 d = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
            d.y = 0;
            Vec3 side = M4::Normalize(Vec3::Cross({0, 1, 0}, d));
            // Where the neighbours coincide on the ground there is no direction to be square to,
            // so a fixed side replaces the result.
            if (d.SqrMagnitude() < 1e-8f) side = {1, 0, 0};
            // The ribbon narrows to 35% of its width at the end of its life, never to nothing.
            float w = t.width * 0.5f * (0.35f + 0.65f * life);
            // The sine bulges the flame in mid-life: factor 1.4 at life 0.5, and 0.6 at both ends.
            if (style == TrailStyle::Flame) w *= 0.6f + 0.8f * std::sin(3.14159265f * life);
            // One vertex on each side per point, always in the same order, as the triangle strip
            // needs.
            for (float s : {-1.0f, 1.0f}) {
                Vec3 q = p + side * (w * s);
                verts.insert(verts.end(), {q.x, q.y, q.z, k.r, k.g, k.b, k.a * life});
            }
        }
        if (verts.empty()) continue;
        r.Stream(verts);
        r.Layout(4);
        CountDraw();
        glDrawArrays(specks ? GL_TRIANGLES : GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(verts.size() / 7));
    }
}

}  // namespace sw::gl
