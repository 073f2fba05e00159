// The canvas UI's draw data (one call per command, clipped by scissor) and the
// UI's 3D views, each drawn at its own element's place in the UI's order.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/gl/renderer_internal.h"

namespace sw::gl {

// The UI in its order, each 3D view at its own element's place: what lies
// over a view (a notice's backdrop) is drawn over it.
void Renderer::Impl::UIWithViews(const FrameView& v, const FrameData& frame) {
    viewOrder.clear();
    for (const ViewDraw& view : frame.views)
        if (!view.covered && !view.meshes.empty()) viewOrder.push_back(&view);
    std::stable_sort(viewOrder.begin(), viewOrder.end(),
                     [](const ViewDraw* a, const ViewDraw* b) { return a->uiIndex < b->uiIndex; });
    const UIDrawList& list = frame.ui.draw;
    const auto end = static_cast<uint32_t>(list.indices.size());
    uint32_t from = 0;
    for (const ViewDraw* view : viewOrder) {
        const uint32_t to = std::min(view->uiIndex, end);
        UIPass(v, list, from, to);
        from = std::max(from, to);
        ModelViewPass(v, *view);
    }
    UIPass(v, list, from, end);
}

// A 3D view inside the UI: into its own rect, with a camera in front of its
// models, fresh depth, and no shadows.
void Renderer::Impl::ModelViewPass(const FrameView& v, const ViewDraw& view) {
    Impl& r = *this;
    const int x0 = static_cast<int>(std::floor(view.rect.x));
    const int y0 = static_cast<int>(std::floor(static_cast<float>(v.height) - (view.rect.y + view.rect.h)));
    const int w = std::max(1, static_cast<int>(std::ceil(view.rect.w)));
    const int h = std::max(1, static_cast<int>(std::ceil(view.rect.h)));
    glViewport(x0, y0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(view.clip.x),
              static_cast<GLint>(static_cast<float>(v.height) - (view.clip.y + view.clip.h)),
              static_cast<GLsizei>(std::ceil(view.clip.w)), static_cast<GLsizei>(std::ceil(view.clip.h)));
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const float pitch = view.pitch * 3.14159265f / 180.0f;
    const Vec3 focus{0, view.focusHeight, 0};
    const Vec3 eye = focus + Vec3{0, std::sin(pitch), std::cos(pitch)} * view.distance;
    const M4 viewProj =
        M4::Perspective(view.fieldOfView, static_cast<float>(w) / static_cast<float>(h), 0.05f, 50.0f) *
        M4::LookAt(eye, focus, {0, 1, 0});
    // Everything falls outside the shadow map: lit all over.
    const M4 noShadow = M4::Translate({100, 100, 100});
    glUseProgram(r.lit.id);
    glUniformMatrix4fv(r.lit.U("uViewProj"), 1, GL_FALSE, viewProj.data());
    glUniformMatrix4fv(r.lit.U("uLightVP"), 1, GL_FALSE, noShadow.data());
    glUniform3f(r.lit.U("uLightDir"), v.lightDir.x, v.lightDir.y, std::abs(v.lightDir.z));
    glUniform3f(r.lit.U("uEye"), eye.x, eye.y, eye.z);
    glUniform3f(r.lit.U("uSky"), 0.92f, 0.95f, 1.0f);
    glUniform3f(r.lit.U("uGround"), 0.62f, 0.55f, 0.66f);
    glUniform1f(r.lit.U("uFloorY"), -10.0f);
    glUniform1f(r.lit.U("uShadowOffset"), 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glUniform1i(r.lit.U("uShadowMap"), 0);
    for (const MeshDraw& m : view.meshes) DrawMesh(v, m);  // minSize -1: drawn as read
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, v.width, v.height);
}

// The canvas UI's draw data: one draw call per command, clipped by scissor.
void Renderer::Impl::UIPass(const FrameView& v, const UIDrawList& list, uint32_t from, uint32_t to) {
    if (list.commands.empty() || from >= to) return;
    glUseProgram(ui.id);
    glUniformMatrix4fv(ui.U("uViewProj"), 1, GL_FALSE, v.ortho.data());
    glUniform1i(ui.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, stream);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndices);
    if (from == 0) {  // one upload a frame, whatever runs follow
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UIVertex)),
                     list.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint16_t)),
                     list.indices.data(), GL_STREAM_DRAW);
    }
    for (GLuint a = 0; a < 5; ++a) glEnableVertexAttribArray(a);
    const auto stride = static_cast<GLsizei>(sizeof(UIVertex));
    for (const UIDrawCommand& c : list.commands) {
        const uint32_t first = std::max(c.indexOffset, from),
                       last = std::min(c.indexOffset + c.indexCount, to);
        if (first >= last) continue;
        const size_t base = c.vertexOffset * sizeof(UIVertex);
        auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, pos)));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, color)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, outline)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, box)));
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, radius)));
        glBindTexture(GL_TEXTURE_2D,
                      c.texture.empty() ? (fontTex ? fontTex : whiteTex) : ImageTexture(c.texture));
        // Scissor counts rows from the bottom; whole pixels that cover the clip.
        const float x0 = std::floor(c.clip.x), y0 = std::floor(c.clip.y);
        const float x1 = std::ceil(c.clip.x + c.clip.w), y1 = std::ceil(c.clip.y + c.clip.h);
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(v.height) - y1),
                  static_cast<GLsizei>(std::max(0.0f, x1 - x0)),
                  static_cast<GLsizei>(std::max(0.0f, y1 - y0)));
        CountDraw();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(last - first), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(first * sizeof(uint16_t)));
    }
    // Later passes enable only what they use: leave no array pointing into this buffer.
    for (GLuint a = 2; a < 5; ++a) glDisableVertexAttribArray(a);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace sw::gl
