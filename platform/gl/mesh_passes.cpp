// The background gradient, opaque meshes (their static batches and the moving
// rest), and transparent meshes far to near.
#include <algorithm>

#include "platform/gl/renderer_internal.h"

namespace sw::gl {

void Renderer::Impl::BackgroundPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    const CameraDraw& cam = frame.camera;
    glViewport(0, 0, v.width, v.height);
    glClearColor(cam.backgroundBottom.r, cam.backgroundBottom.g, cam.backgroundBottom.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // Until the rest of the programs are built (the logo's frame) the text's program draws
    // it, blended as the text is (its colour is opaque: the same pixels), so the driver
    // generates that frame's fragment code once; then the colour program, which costs less.
    if (r.restPending) {
        glUseProgram(r.tex.id);
        M4 identity;
        glUniformMatrix4fv(r.tex.U(uViewProj), 1, GL_FALSE, identity.data());
        glUniform1f(r.tex.U(uSdf), 2);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        r.UseColor(M4{});
    }
    {
        Color t = cam.backgroundTop, b = cam.backgroundBottom;
        Color mid = Lerp(t, b, 0.55f);
        std::vector<float> quad = {-1, -1,   0, b.r,   b.g,   b.b,   1, 1, -1,   0, b.r,   b.g,   b.b,   1,
                                   -1, 0.1f, 0, mid.r, mid.g, mid.b, 1, 1, 0.1f, 0, mid.r, mid.g, mid.b, 1,
                                   -1, 1,    0, t.r,   t.g,   t.b,   1, 1, 1,    0, t.r,   t.g,   t.b,   1};
        r.Stream(quad);
        r.Layout(4);
        CountDraw();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 6);
    }
}

void Renderer::Impl::UseColor(const M4& viewProj) {
    glUseProgram(color.id);
    glUniformMatrix4fv(color.U(uViewProj), 1, GL_FALSE, viewProj.data());
    glUniform4f(color.U(uRect), 0, 0, 1e6f, 1e6f);
    glUniform1f(color.U(uRadius), 0);
}

void Renderer::Impl::UseLit(const M4& viewProj, const M4& lightVP, Vec3 lightDir, Vec3 eye, float floorY,
                            float shadowOffset) {
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.U(uViewProj), 1, GL_FALSE, viewProj.data());
    glUniformMatrix4fv(lit.U(uLightVP), 1, GL_FALSE, lightVP.data());
    glUniform3f(lit.U(uLightDir), lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(lit.U(uEye), eye.x, eye.y, eye.z);
    glUniform3f(lit.U(uSky), 0.92f, 0.95f, 1.0f);
    glUniform3f(lit.U(uGround), 0.62f, 0.55f, 0.66f);
    glUniform1f(lit.U(uFloorY), floorY);
    glUniform1f(lit.U(uShadowOffset), shadowOffset);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glUniform1i(lit.U(uShadowMap), 0);
}

void Renderer::Impl::DrawMesh(const FrameView& v, const MeshDraw& m) {
    const GpuMesh* g = Mesh(m.mesh);
    if (!g) return;
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    Layout(3);
    const M4 model = v.ModelOf(m);
    glUniformMatrix4fv(lit.U(uModel), 1, GL_FALSE, model.data());
    auto nm = model.NormalMatrix();
    glUniformMatrix3fv(lit.U(uNormalMat), 1, GL_FALSE, nm.data());
    UniformColor(lit.U(uColor), m.color);
    glUniform1f(lit.U(uMode), ShaderMode(m.shader));
    CountDraw();
    glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_SHORT, nullptr);
}

// Opaque meshes; the transparent ones are kept for their own pass, far to near.
void Renderer::Impl::OpaquePass(const FrameView& v, const FrameData&) {
    Impl& r = *this;
    glEnable(GL_DEPTH_TEST);
    // The shadow's offset: about two shadow texels in world units.
    r.UseLit(v.viewProj, v.lightVP, v.lightDir, v.eye, v.lo.y,
             2.0f * std::max(v.lhi.x - v.llo.x, v.lhi.y - v.llo.y) / static_cast<float>(r.shadowSize));
    glUniform2f(r.lit.U(uShadowTexel), 1.0f / static_cast<float>(r.shadowSize),
                1.0f / static_cast<float>(r.shadowSize));
    const M4 identity;
    const auto normalIdentity = identity.NormalMatrix();
    for (const Batch& b : r.batches) {
        if (b.members.size() == 1) {
            DrawMesh(v, *b.members[0]);
            continue;
        }
        glUniformMatrix4fv(lit.U(uModel), 1, GL_FALSE, identity.data());
        glUniformMatrix3fv(lit.U(uNormalMat), 1, GL_FALSE, normalIdentity.data());
        UniformColor(lit.U(uColor), b.color);
        glUniform1f(lit.U(uMode), b.mode);
        for (const BatchChunk& c : b.chunks) {
            glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
            Layout(3);
            CountDraw();
            glDrawElements(GL_TRIANGLES, c.count, GL_UNSIGNED_SHORT, nullptr);
        }
    }
}

void Renderer::Impl::TransparentPass(const FrameView& v) {
    Impl& r = *this;
    if (!transparent.empty()) {
        // Far to near by an insertion sort: a frame has a handful, and std::sort's code
        // costs the web build almost a kilobyte gzipped.
        auto far = [&v](const MeshDraw* m) { return (m->model.Point({}) - v.eye).SqrMagnitude(); };
        for (size_t i = 1; i < transparent.size(); ++i) {
            const MeshDraw* m = transparent[i];
            const float d = far(m);
            size_t j = i;
            for (; j > 0 && far(transparent[j - 1]) < d; --j) transparent[j] = transparent[j - 1];
            transparent[j] = m;
        }
        glUseProgram(r.lit.id);
        glBindTexture(GL_TEXTURE_2D, r.shadowTex);
        for (const MeshDraw* m : transparent) DrawMesh(v, *m);
    }
}

}  // namespace sw::gl
