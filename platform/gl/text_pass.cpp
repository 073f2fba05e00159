// Text in the 3D world: glyph runs from the distance-field atlas, with a soft
// drop shadow and an outline, batched by colour, depth mode and pixel size.
#include <algorithm>
#include <cmath>

#include "platform/gl/renderer_internal.h"

namespace sw::gl {

// A line of glyphs placed by `place` along right/up: a soft drop shadow, then the outlined glyphs.
void Renderer::Impl::GlyphVertices(const std::string& s, const M4& place, float size, float align, Vec3 right,
                                   Vec3 up, std::vector<float>& out) {
    glyphQuads.clear();
    float width = font.Layout(s, glyphQuads);
    float ox = -width * align, oy = -0.5f;
    for (const GlyphQuad& g : glyphQuads) {
        float xs[2] = {g.x0 + ox, g.x1 + ox}, ys[2] = {g.y0 + oy, g.y1 + oy};
        float us[2] = {g.u0, g.u1}, vs[2] = {g.v0, g.v1};
        int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (auto& c : corners) {
            Vec3 p = place.Point(right * (xs[c[0]] * size) + up * (ys[c[1]] * size));
            out.insert(out.end(), {p.x, p.y, p.z, us[c[0]], vs[c[1]], 0, 0});
        }
    }
}

// One screen pixel, in distance-field units (0.5 = the spread).
float Renderer::Impl::GlyphSmoothing(float size, float pixelsPerUnit) const {
    return std::clamp(0.5f / std::max(font.sdfSpread * size * pixelsPerUnit, 0.5f), 0.01f, 0.4f);
}

namespace {
// `d` made a unit vector; `fallback` where it has no length.
Vec3 UnitOr(Vec3 d, Vec3 fallback) {
    const float l = d.Magnitude();
    return l > 1e-6f ? d * (1.0f / l) : fallback;
}

// Position, texture coordinates and two floats unused: the background's layout, so the
// logo's frame (its background and its title) runs one vertex pipeline of the driver's.
constexpr size_t kGlyphStride = 7;

// The soft drop shadow under text: its quads a tenth of the size down and a little right.
void ShadowCopy(const std::vector<float>& v, size_t from, float size, Vec3 right, Vec3 up,
                std::vector<float>& out) {
    const M4 shifted = M4::Translate(up * (-0.09f * size) + right * (0.04f * size));
    for (size_t i = from; i < v.size(); i += kGlyphStride) {
        Vec3 p = shifted.Point({v[i], v[i + 1], v[i + 2]});
        out.insert(out.end(), {p.x, p.y, p.z, v[i + 3], v[i + 4], 0, 0});
    }
}
}  // namespace

void Renderer::Impl::DrawTextRun(const std::vector<float>& v, const std::vector<float>& shadow, float smooth,
                                 Color color, Color outline) {
    if (v.empty()) return;
    glUniform1f(tex.U(uSdf), 1);
    if (outline.a > 0 && !shadow.empty()) {
        Stream(shadow);
        Layout(static_cast<int>(kGlyphStride) - 3);
        glUniform1f(tex.U(uSmooth), std::min(0.45f, smooth * 4 + 0.08f));
        glUniform1f(tex.U(uOutlineWidth), 0.18f);
        UniformColor(tex.U(uColor), {0, 0, 0, 0.22f * color.a});
        UniformColor(tex.U(uOutline), {0, 0, 0, 0.22f * color.a});
        CountDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadow.size() / kGlyphStride));
    }
    Stream(v);
    Layout(static_cast<int>(kGlyphStride) - 3);
    glUniform1f(tex.U(uSmooth), smooth);
    glUniform1f(tex.U(uOutlineWidth), outline.a > 0 ? 0.16f : 0.0f);
    UniformColor(tex.U(uColor), color);
    UniformColor(tex.U(uOutline), outline);
    CountDraw();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / kGlyphStride));
}

// World labels that share a colour, a depth mode and (nearly) a pixel size draw
// together: one call for their shadows, one for their letters.
void Renderer::Impl::WorldTextPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    if (!r.fontTex || frame.texts.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(r.tex.id);
    glUniformMatrix4fv(r.tex.U(uViewProj), 1, GL_FALSE, v.viewProj.data());
    glBindTexture(GL_TEXTURE_2D, r.fontTex);
    glUniform1i(r.tex.U(uTex), 0);
    const Color outline{0.22f, 0.18f, 0.32f, 0.85f};
    size_t used = 0;
    for (const TextDraw& t : frame.texts) {
        if (t.text.empty() || t.color.a <= 0) continue;
        Vec3 pos = t.model.Point({0, 0, 0});
        Vec3 right = v.camRight, up = v.camUp;
        if (!t.billboard) {
            right = UnitOr(t.model.Dir({1, 0, 0}), v.camRight);
            up = UnitOr(t.model.Dir({0, 1, 0}), v.camUp);
        }
        // Pixels per world unit at the text's distance.
        Vec3 vp = v.view.Point(pos);
        float ppu = static_cast<float>(v.height) * 0.5f * v.proj(1, 1) / std::max(vp.z, 0.01f);
        const float smooth = r.GlyphSmoothing(t.size, ppu);
        // Edge softness within about 10 % of each other looks the same.
        const int smoothStep = static_cast<int>(std::lround(std::log2(smooth) / std::log2(1.1f)));
        TextRun* run = nullptr;
        for (size_t i = 0; i < used && !run; ++i) {
            TextRun& u = r.textRuns[i];
            if (u.billboard == t.billboard && u.smoothStep == smoothStep && u.color.r == t.color.r &&
                u.color.g == t.color.g && u.color.b == t.color.b && u.color.a == t.color.a)
                run = &u;
        }
        if (!run) {
            if (used == r.textRuns.size()) r.textRuns.emplace_back();
            run = &r.textRuns[used++];
            run->billboard = t.billboard;
            run->color = t.color;
            run->smooth = smooth;
            run->smoothStep = smoothStep;
            run->vertices.clear();
            run->shadow.clear();
        }
        const size_t from = run->vertices.size();
        r.GlyphVertices(t.text, M4::Translate(pos), t.size, 0.5f, right, up, run->vertices);
        ShadowCopy(run->vertices, from, t.size, right, up, run->shadow);
    }
    for (size_t i = 0; i < used; ++i) {
        const TextRun& run = r.textRuns[i];
        if (run.billboard)
            glDisable(GL_DEPTH_TEST);
        else
            glEnable(GL_DEPTH_TEST);
        r.DrawTextRun(run.vertices, run.shadow, run.smooth, run.color, outline);
    }
}

}  // namespace sw::gl
