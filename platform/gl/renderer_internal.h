// The renderer's inside, shared by its files and by nothing else: the GL
// programs, what one frame's passes share (FrameView), and Renderer::Impl with
// every pass. Each pass lives in its own file under platform/gl/:
//   shaders.cpp        GLSL sources and their linking
//   renderer.cpp       set-up, textures, the passes in draw order, read-back
//   camera_view.cpp    the camera and light placed for a frame
//   batching.cpp       opaque meshes grouped into static batches
//   shadow_pass.cpp    the shadow map
//   mesh_passes.cpp    background gradient, opaque and transparent meshes
//   effect_passes.cpp  confetti and trails
//   text_pass.cpp      glyph runs and the 3D text pass
//   ui_pass.cpp        the canvas UI and its 3D views
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/effects.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/meshes.h"
#include "platform/gl/program_cache.h"
#include "platform/gl/renderer.h"

namespace sw::gl {

// Every uniform the programs have, by its name in the GLSL: looked up by index, a
// frame's hundreds of uniform writes compare no strings.
// clang-format off
#define SW_GL_UNIFORMS(X)                                                                       \
    X(uColor) X(uEye) X(uFloorY) X(uGround) X(uLightDir) X(uLightVP) X(uMode) X(uModel)         \
    X(uNormalMat) X(uOutline) X(uOutlineWidth) X(uRadius) X(uRect) X(uSdf) X(uShadowMap)        \
    X(uShadowOffset) X(uShadowTexel) X(uSky) X(uSmooth) X(uTex) X(uViewProj)
// clang-format on
enum Uniform : uint8_t {
#define SW_GL_UNIFORM_ENUM(name) name,
    SW_GL_UNIFORMS(SW_GL_UNIFORM_ENUM)
#undef SW_GL_UNIFORM_ENUM
        kUniformCount
};

struct Program {
    GLuint id = 0;
    const char* name = "";
    GLuint vs = 0, fs = 0;  // until CheckPrograms
    // The uniform's location, asked of the driver the first time.
    GLint U(Uniform u) {
        if (!asked[u]) {
            static constexpr const char* kNames[] = {
#define SW_GL_UNIFORM_NAME(name) #name,
                SW_GL_UNIFORMS(SW_GL_UNIFORM_NAME)
#undef SW_GL_UNIFORM_NAME
            };
            locations[u] = glGetUniformLocation(id, kNames[u]);
            asked[u] = true;
        }
        return locations[u];
    }

private:
    GLint locations[kUniformCount] = {};
    bool asked[kUniformCount] = {};
};

// Which programs StartPrograms and CheckPrograms handle: the text's, which draws the
// background too, is all the logo's frame needs, so a start can leave the rest until after it.
enum class ProgramSet { All, First, Rest };
// Hands the driver the renderer's programs to compile and link for the context's GLSL
// dialect (`prelude`), asking nothing back, or takes them from `cache` (null: none);
// CheckPrograms waits for them, false with the failing program and its log in `error`.
void StartPrograms(const std::string& prelude, Program& lit, Program& depth, Program& color, Program& tex,
                   Program& ui, ProgramCache* cache, ProgramSet set = ProgramSet::All);
// What the programs are built from, in StartPrograms' order: the cache's key.
std::vector<std::string_view> ProgramSources(const std::string& prelude);
constexpr size_t kProgramCount = 5;
// Whether the driver has built every program, asked without waiting (KHR_parallel_shader_compile).
bool ProgramsBuilt(const Program& lit, const Program& depth, const Program& color, const Program& tex,
                   const Program& ui);
bool CheckPrograms(Program& lit, Program& depth, Program& color, Program& tex, Program& ui,
                   std::string& error, ProgramSet set = ProgramSet::All);

// The lit program's uMode for a material's shader name.
inline float ShaderMode(const std::string& shader) {
    if (shader == "unlit") return 1;
    if (shader == "glow") return 2;
    if (shader == "rim") return 3;
    return 0;
}

struct GpuMesh {
    GLuint vbo = 0, ibo = 0;
    GLsizei count = 0;
    Vec3 lo, hi;
};

inline void UniformColor(GLint loc, Color c) {
    glUniform4f(loc, c.r, c.g, c.b, c.a);
}

inline Vec3 Min3(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vec3 Max3(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

inline void Corners(Vec3 lo, Vec3 hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

// What the passes of one frame share: the viewport, the camera and the light.
struct FrameView {
    int width = 1, height = 1;
    Vec3 lo, hi;  // bounds of what is drawn
    Vec3 eye, lightDir, camRight, camUp;
    Vec3 llo, lhi;  // the bounds in light space
    M4 view, proj, viewProj, lightVP;
    M4 ortho;                // pixels, origin top-left
    std::vector<M4> growth;  // per MinScreenSize group of the frame

    // Where a mesh is drawn: its own matrix, grown with its group.
    M4 ModelOf(const MeshDraw& m) const {
        return m.minSize >= 0 && static_cast<size_t>(m.minSize) < growth.size()
                   ? growth[static_cast<size_t>(m.minSize)] * m.model
                   : m.model;
    }
};

// The sides a still view's texture can have: each a power of two between these.
constexpr int kSmallestStillSide = 64, kLargestStillSide = 512;

struct Renderer::Impl {
    RendererOptions options;
    Program lit, depth, color, tex;
#ifndef __EMSCRIPTEN__
    ProgramCache programCache;
#endif
#ifdef __EMSCRIPTEN__
    static constexpr bool restPending = false;  // the web builds them all at once
#else
    // RendererOptions::deferPrograms: the lit, depth and UI programs not started yet, the
    // dialect they will be built for, and why they failed once built (empty: they did not).
    bool restPending = false;
    std::string prelude, restError;
    void FinishRest();
#endif
    // Whether a frame draws with more than the text's program.
    static bool NeedsRest(const FrameData& frame) {
        return !frame.meshes.empty() || !frame.ui.draw.commands.empty() || !frame.views.empty() ||
               !frame.trails.empty() || !frame.particles.empty();
    }
    GpuMesh meshes[kBuiltinMeshCount];  // by BuiltinMeshIndex
    const GpuMesh* Mesh(const std::string& name) const {
        const int i = BuiltinMeshIndex(name);
        return i < 0 ? nullptr : &meshes[i];
    }
    void MakeMeshes();
    void MakeShadowTarget();
    bool CheckShadowTarget(std::string& error) const;
    GLuint stream = 0;  // per-draw vertex data
    GLuint shadowFbo = 0, shadowTex = 0, shadowDepth = 0;
    GLuint whiteTex = 0;
    int shadowSize = 1024;
    Font font;
    GLuint fontTex = 0;
    bool fontFailed = false;
    std::map<std::string, std::pair<GLuint, bool>> sprites;  // texture, loaded
    std::vector<std::string> unknownMeshes;

    void Stream(const std::vector<float>& data) {
        glBindBuffer(GL_ARRAY_BUFFER, stream);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
    }
    // Attribute 0: xyz; attribute 1: `extra` floats, interleaved.
    void Layout(int extra) {
        GLsizei stride = static_cast<GLsizei>((3 + extra) * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        if (extra > 0) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, extra, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
        } else {
            glDisableVertexAttribArray(1);
        }
    }
    GLuint Sprite(const std::string& path);
    GLuint ImageTexture(const std::string& file);  // a path with its extension ("Sprites/Coin.png")
    Program ui;
    GLuint uiVertices = 0,
           uiIndices = 0;  // apart from `stream`: a view drawn between two UI runs streams too
    std::vector<const MeshDraw*> transparent;  // this frame's, for the transparent pass
    int drawCalls = 0;
    void CountDraw() {
        ++drawCalls;
    }

    // Opaque meshes sharing a mesh, a colour and a shading draw as one call: their
    // vertices are placed in the world once and rebuilt only when one of them
    // moves, so the static board (tiles, walls) costs a few calls, not one a tile.
    struct BatchChunk {
        GLuint vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct Batch {
        std::string mesh;
        Color color;
        float mode = 0;
        bool castShadows = true;
        std::vector<const MeshDraw*> members;  // this frame's
        std::vector<M4> models;                // this frame's, where each is drawn
        std::vector<M4> builtFrom;             // the models the chunks hold
        std::vector<BatchChunk> chunks;
    };
    std::vector<Batch> batches;
    std::vector<float> batchVertices;
    std::vector<uint16_t> batchIndices;
    void GroupBatches(const FrameView& v, const FrameData& frame);
    void BuildBatch(Batch& b);
    static void FreeBatch(Batch& b);

    void DrawMesh(const FrameView& v, const MeshDraw& m);
    // The lit program with its camera and light, the shadow map on unit 0.
    void UseLit(const M4& viewProj, const M4& lightVP, Vec3 lightDir, Vec3 eye, float floorY,
                float shadowOffset);
    // The colour program, its rounded-rect cut off: backgrounds, confetti and trails.
    void UseColor(const M4& viewProj);
    struct TextRun {
        bool billboard = true;
        Color color;
        float smooth = 0;
        int smoothStep = 0;
        std::vector<float> vertices, shadow;
    };
    std::vector<TextRun> textRuns;  // kept from frame to frame for their capacity
    std::vector<GlyphQuad> glyphQuads;
    void GlyphVertices(const std::string& s, const M4& place, float size, float align, Vec3 right, Vec3 up,
                       std::vector<float>& out);
    float GlyphSmoothing(float size, float pixelsPerUnit) const;
    void DrawTextRun(const std::vector<float>& v, const std::vector<float>& shadow, float smooth, Color color,
                     Color outline);

    void ShadowPass(const FrameView& v, const FrameData& frame);
    void BackgroundPass(const FrameView& v, const FrameData& frame);
    void OpaquePass(const FrameView& v, const FrameData& frame);
    void ConfettiPass(const FrameView& v, const FrameData& frame);
    void TrailPass(const FrameView& v, const std::vector<TrailDraw>& trails);
    // Their vertices, in room taken with the renderer (a full trail of specks, a
    // burst of confetti): the frames of a move or a win allocate nothing.
    std::vector<float> effectVertices = [] {
        std::vector<float> v;
        v.reserve(Effects::kTrailRoom * 6 * 7);
        return v;
    }();
    void TransparentPass(const FrameView& v);
    void WorldTextPass(const FrameView& v, const FrameData& frame);
    // The UI's indices [from, to): a 3D view is drawn between two such runs.
    void UIPass(const FrameView& v, const UIDrawList& list, uint32_t from, uint32_t to);
    void UIWithViews(const FrameView& v, const FrameData& frame);
    void ModelViewPass(const FrameView& v, const ViewDraw& view);
    void ViewContents(const FrameView& v, const ViewDraw& view, float aspect);
    std::vector<const ViewDraw*> viewOrder;  // kept: no allocation in a steady frame

    // Pictures of still views (shop icons), each drawn once and kept while it is shown.
    struct StillView {
        uint64_t key = 0;  // what it shows, at what size
        int size = 0;      // texture side, pixels
        GLuint texture = 0;
        uint64_t used = 0;  // the last StillViewPass that showed it
    };
    std::vector<StillView> stills;
    GLuint stillDepth[4] = {};  // a depth buffer per texture side, smallest first
    GLuint stillFbo = 0;
    uint64_t stillFrame = 0;
    int stillDraws = 0;  // pictures drawn so far
    std::vector<float> stillQuad;
    void PrepareStillViews(const FrameView& v, const FrameData& frame);
    StillView& KeptStill(const FrameView& v, const ViewDraw& view);  // drawn first if missing
    void StillViewPass(const FrameView& v, const ViewDraw& view);
    void DrawStill(const FrameView& v, const ViewDraw& view, StillView& into);
};

}  // namespace sw::gl
