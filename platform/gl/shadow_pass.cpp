// The shadow map: the casters' depth from the light, packed into RGBA (GLES 2
// has no depth textures everywhere), read back by the lit shader.
#include "platform/gl/renderer_internal.h"

namespace sw::gl {

void Renderer::Impl::ShadowPass(const FrameView& v, const FrameData&) {
    Impl& r = *this;
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glViewport(0, 0, r.shadowSize, r.shadowSize);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(r.depth.id);
    glUniformMatrix4fv(r.depth.U(uLightVP), 1, GL_FALSE, v.lightVP.data());
    // Tiles lie at floor level, where their shadows fall on nothing; skipping them halves the pass.
    auto casts = [](const MeshDraw& m) {
        return m.castShadows && m.color.a >= 0.5f && m.shader != "unlit" && m.mesh != "tile";
    };
    const M4 identity;
    for (const Batch& b : r.batches) {
        if (b.members.size() < 2 || !casts(*b.members[0])) continue;
        glUniformMatrix4fv(r.depth.U(uModel), 1, GL_FALSE, identity.data());
        for (const BatchChunk& c : b.chunks) {
            glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
            r.Layout(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
            CountDraw();
            glDrawElements(GL_TRIANGLES, c.count, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    auto drawOne = [&](const MeshDraw& m) {
        const GpuMesh* g = r.Mesh(m.mesh);
        if (!g || !casts(m)) return;
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
        r.Layout(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        const M4 model = v.ModelOf(m);
        glUniformMatrix4fv(r.depth.U(uModel), 1, GL_FALSE, model.data());
        CountDraw();
        glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_SHORT, nullptr);
    };
    for (const Batch& b : r.batches)
        if (b.members.size() == 1) drawOne(*b.members[0]);
    for (const MeshDraw* m : r.transparent) drawOne(*m);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace sw::gl
