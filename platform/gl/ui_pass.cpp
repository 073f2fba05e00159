// The canvas UI's draw data (one call per command, clipped by scissor) and the
// UI's 3D views, each drawn at its own element's place in the UI's order.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/gl/renderer_internal.h"

namespace sw::gl {

namespace {
// Scissor counts rows from the bottom.
void ScissorTo(const Rect& clip, int height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(static_cast<float>(height) - (clip.y + clip.h)),
              static_cast<GLsizei>(std::ceil(clip.w)), static_cast<GLsizei>(std::ceil(clip.h)));
}
}  // namespace

// The UI in its order, each 3D view at its own element's place: what lies
// over a view (a notice's backdrop) is drawn over it.
void Renderer::Impl::UIWithViews(const FrameView& v, const FrameData& frame) {
    viewOrder.clear();
    for (const ViewDraw& view : frame.views)
        if (!view.covered && (!view.meshes.empty() || !view.trails.empty())) viewOrder.push_back(&view);
    // Stable insertion sort: a few views, mostly in order already; std::stable_sort
    // would allocate every frame and cost the web build 3 KB of merge code.
    for (size_t i = 1; i < viewOrder.size(); ++i)
        for (size_t j = i; j > 0 && viewOrder[j - 1]->uiIndex > viewOrder[j]->uiIndex; --j)
            std::swap(viewOrder[j - 1], viewOrder[j]);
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
// models, fresh depth, and no shadows. A still one is drawn from the picture kept of it.
void Renderer::Impl::ModelViewPass(const FrameView& v, const ViewDraw& view) {
    if (view.still && options.keepStillViews) {
        StillViewPass(v, view);
        return;
    }
    const int x0 = static_cast<int>(std::floor(view.rect.x));
    const int y0 = static_cast<int>(std::floor(static_cast<float>(v.height) - (view.rect.y + view.rect.h)));
    const int w = std::max(1, static_cast<int>(std::ceil(view.rect.w)));
    const int h = std::max(1, static_cast<int>(std::ceil(view.rect.h)));
    glViewport(x0, y0, w, h);
    ScissorTo(view.clip, v.height);
    glClear(GL_DEPTH_BUFFER_BIT);
    ViewContents(v, view, static_cast<float>(w) / static_cast<float>(h));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, v.width, v.height);
}

// The view's models and trails from its camera, into the current viewport.
void Renderer::Impl::ViewContents(const FrameView& v, const ViewDraw& view, float aspect) {
    Impl& r = *this;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const float pitch = view.pitch * 3.14159265f / 180.0f;
    const Vec3 focus{0, view.focusHeight, 0};
    const Vec3 eye = focus + Vec3{0, std::sin(pitch), std::cos(pitch)} * view.distance;
    const M4 look = M4::LookAt(eye, focus, {0, 1, 0});
    const M4 viewProj = M4::Perspective(view.fieldOfView, aspect, 0.05f, 50.0f) * look;
    // Everything falls outside the shadow map: lit all over.
    const M4 noShadow = M4::Translate({100, 100, 100});
    r.UseLit(viewProj, noShadow, {v.lightDir.x, v.lightDir.y, std::abs(v.lightDir.z)}, eye, -10.0f, 0.0f);
    for (const MeshDraw& m : view.meshes) DrawMesh(v, m);  // minSize -1: drawn as read
    if (!view.trails.empty()) {
        FrameView tv = v;
        tv.viewProj = viewProj;
        tv.camRight = {look(0, 0), look(0, 1), look(0, 2)};
        tv.camUp = {look(1, 0), look(1, 1), look(1, 2)};
        TrailPass(tv, view.trails);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

namespace {

// What a still view shows, so an unchanged one is found again frame after frame.
uint64_t StillViewKey(const ViewDraw& view, int size) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const float camera[5] = {view.distance, view.focusHeight, view.pitch, view.fieldOfView,
                             view.rect.w / std::max(view.rect.h, 1.0f)};
    mix(camera, sizeof camera);
    mix(&size, sizeof size);
    for (const MeshDraw& m : view.meshes) {
        mix(m.mesh.data(), m.mesh.size());
        mix(m.model.data(), sizeof(float) * 16);
        mix(&m.color, sizeof m.color);
        mix(m.shader.data(), m.shader.size());
    }
    for (const TrailDraw& t : view.trails) {
        mix(t.points.data(), t.points.size() * sizeof(Vec3));
        mix(t.life.data(), t.life.size() * sizeof(float));
        mix(&t.color, sizeof t.color);
        mix(&t.width, sizeof t.width);
        mix(t.style.data(), t.style.size());
    }
    return h;
}

constexpr size_t kMostStillViews = 48;  // a shop of skins and trails, a gift, and room to resize

int StillViewSide(const ViewDraw& view) {
    int size = kSmallestStillSide;
    const float want = std::max(view.rect.w, view.rect.h) * 1.25f;
    while (size < kLargestStillSide && static_cast<float>(size) < want) size *= 2;
    return size;
}

// A side's place among the sides StillViewSide gives.
int StillSideIndex(int side) {
    int i = 0;
    while ((kSmallestStillSide << i) < side) ++i;
    return i;
}

}  // namespace

Renderer::Impl::StillView& Renderer::Impl::KeptStill(const FrameView& v, const ViewDraw& view) {
    const int size = StillViewSide(view);
    const uint64_t key = StillViewKey(view, size);
    for (StillView& s : stills)
        if (s.key == key && s.size == size) return s;
    StillView* kept = nullptr;
    if (stills.size() < kMostStillViews) {
        kept = &stills.emplace_back();
    } else {
        kept = &stills[0];  // the longest unshown
        for (StillView& s : stills)
            if (s.used < kept->used) kept = &s;
    }
    if (kept->size != size && kept->texture) {
        glDeleteTextures(1, &kept->texture);
        kept->texture = 0;
    }
    kept->key = key;
    kept->size = size;
    DrawStill(v, view, *kept);
    return *kept;
}

// Pictures missing for this frame's still views, drawn before the frame's own
// passes: a change of target in the middle of a frame makes a GPU (and Mesa's
// software one) finish what it has so far.
void Renderer::Impl::PrepareStillViews(const FrameView& v, const FrameData& frame) {
    ++stillFrame;
    if (!options.keepStillViews) return;
    for (const ViewDraw& view : frame.views)
        if (view.still && !view.covered && (!view.meshes.empty() || !view.trails.empty()))
            KeptStill(v, view).used = stillFrame;
}

// A still view: drawn once into a square texture a little finer than its rect
// (mipmapped, so it also reads smaller), then shown as one textured quad.
void Renderer::Impl::StillViewPass(const FrameView& v, const ViewDraw& view) {
    StillView* kept = &KeptStill(v, view);
    kept->used = stillFrame;

    glUseProgram(tex.id);
    glUniformMatrix4fv(tex.U(uViewProj), 1, GL_FALSE, v.ortho.data());
    glUniform1i(tex.U(uTex), 0);
    glUniform1f(tex.U(uSdf), -1);
    UniformColor(tex.U(uColor), {1, 1, 1, 1});
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, kept->texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ScissorTo(view.clip, v.height);
    // The texture's first row is the picture's bottom.
    const Rect& q = view.rect;
    const float x1 = q.x + q.w, y1 = q.y + q.h;
    stillQuad.assign({q.x, q.y, 0, 0, 1, x1, q.y, 0, 1, 1, x1,  y1, 0, 1, 0,
                      q.x, q.y, 0, 0, 1, x1, y1,  0, 1, 0, q.x, y1, 0, 0, 0});
    Stream(stillQuad);
    Layout(2);
    CountDraw();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::DrawStill(const FrameView& v, const ViewDraw& view, StillView& into) {
    ++stillDraws;
    if (!into.texture) {
        glGenTextures(1, &into.texture);
        glBindTexture(GL_TEXTURE_2D, into.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, into.size, into.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    GLuint& depth = stillDepth[StillSideIndex(into.size)];
    if (!depth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, into.size, into.size);
    }
    if (!stillFbo) glGenFramebuffers(1, &stillFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, into.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, into.size, into.size);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Square texture, the rect's aspect: stretched back when shown.
    ViewContents(v, view, view.rect.w / std::max(view.rect.h, 1.0f));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, into.texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glViewport(0, 0, v.width, v.height);
}

// The canvas UI's draw data: one draw call per command, clipped by scissor.
void Renderer::Impl::UIPass(const FrameView& v, const UIDrawList& list, uint32_t from, uint32_t to) {
    if (list.commands.empty() || from >= to) return;
    glUseProgram(ui.id);
    glUniformMatrix4fv(ui.U(uViewProj), 1, GL_FALSE, v.ortho.data());
    glUniform1i(ui.U(uTex), 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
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
