// GLES 2 renderer. Sections:
//   [SHADERS]   sources, compiled with a per-context prelude (ES 1.00 or desktop 1.20)
//   [SETUP]     meshes, shadow target, font atlas
//   [PASSES]    shadow, background, opaque meshes, confetti, trails, transparent
//               meshes, 3D text, canvas UI, 2D overlay: one function each
#include "platform/gl/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/gl/framing.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/meshes.h"
#include "engine/ui/font_face.h"

#include "stb_image.h"

namespace sw::gl {
namespace {

// The lit program's uMode for a material's shader name.
float ShaderMode(const std::string& shader) {
    if (shader == "unlit") return 1;
    if (shader == "glow") return 2;
    if (shader == "rim") return 3;
    return 0;
}

// [SHADERS] --------------------------------------------------------------

const char* kLitVs = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uLightVP;
uniform float uShadowOffset;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    // Normal offset: looking the shadow up a little off the surface keeps lit faces free of acne.
    vShadow = uLightVP * vec4(w.xyz + normalize(vNormal) * uShadowOffset, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Soft key light with PCF shadows, hemisphere ambient, gentle specular and rim.
// Colours are authored in sRGB; lighting happens in linear space.
const char* kLitFs = R"(
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uSky;
uniform vec3 uGround;
uniform sampler2D uShadowMap;
uniform vec2 uShadowTexel;
uniform float uMode;  // 0 lit, 1 unlit, 2 glow, 3 rim
uniform float uFloorY;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec4 vShadow;
float Unpack(vec4 c) { return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
float Shadow(float ndl) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0015 + 0.002 * (1.0 - clamp(ndl, 0.0, 1.0));
    float lit = 0.0;
    // 3x3 taps spread over 4 texels: soft enough at a tenth of the cost of a wide kernel.
    for (int x = -1; x <= 1; x++)
        for (int y = -1; y <= 1; y++) {
            float d = Unpack(texture2D(uShadowMap, p.xy + vec2(float(x), float(y)) * uShadowTexel * 1.6));
            lit += (p.z - bias > d) ? 0.0 : 1.0;
        }
    return lit / 9.0;
}
void main() {
    vec3 base = pow(uColor.rgb, vec3(2.2));
    if (uMode > 0.5 && uMode < 1.5) { gl_FragColor = vec4(uColor.rgb * uColor.a, uColor.a); return; }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    float ndl = dot(n, uLightDir);
    float wrap = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    float sh = Shadow(ndl);
    // Contact darkening: faces near the lowest floor and facing sideways get a little occlusion.
    float ao = mix(0.78, 1.0, clamp((vWorld.y - uFloorY) * 6.0, 0.0, 1.0));
    ao = mix(ao, 1.0, clamp(n.y, 0.0, 1.0));
    vec3 sky = pow(uSky, vec3(2.2));
    vec3 ground = pow(uGround, vec3(2.2));
    vec3 hemi = mix(ground, sky, n.y * 0.5 + 0.5);
    vec3 sun = vec3(1.0, 0.95, 0.86);
    vec3 col = base * (hemi * 0.5 * ao + sun * wrap * mix(0.12, 1.0, sh) * 0.95);
    vec3 h = normalize(uLightDir + v);
    col += sun * pow(max(dot(n, h), 0.0), 40.0) * 0.22 * sh;
    col += sky * pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.18;
    if (uMode > 1.5 && uMode < 2.5) col = col * 0.6 + base * 0.7;
    // A dark material keeps a light edge, so its silhouette reads against a dark stack.
    if (uMode > 2.5) col += vec3(0.75, 0.82, 0.95) * pow(1.0 - max(dot(n, v), 0.0), 2.0) * 0.55;
    col = pow(col, vec3(1.0 / 2.2));
    gl_FragColor = vec4(col * uColor.a, uColor.a);
}
)";

const char* kDepthVs = R"(
attribute vec3 aPos;
uniform mat4 uLightVP;
uniform mat4 uModel;
varying float vDepth;
void main() {
    gl_Position = uLightVP * uModel * vec4(aPos, 1.0);
    vDepth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
}
)";

const char* kDepthFs = R"(
varying float vDepth;
void main() {
    vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * vDepth);
    enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = enc;
}
)";

// Coloured vertices in world or screen space: background, trails, confetti, overlay rects.
const char* kColorVs = R"(
attribute vec3 aPos;
attribute vec4 aColor;
uniform mat4 uViewProj;
varying vec4 vColor;
varying vec2 vPos;
void main() {
    vColor = aColor;
    vPos = aPos.xy;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Rounded rectangles by distance to the box; uRadius 0 and a huge uHalf make plain fills.
const char* kColorFs = R"(
uniform vec4 uRect;    // centre x, y, half width, half height (same space as aPos)
uniform float uRadius;
varying vec4 vColor;
varying vec2 vPos;
void main() {
    vec2 q = abs(vPos - uRect.xy) - uRect.zw + vec2(uRadius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
    float a = clamp(0.5 - d, 0.0, 1.0);
    gl_FragColor = vec4(vColor.rgb * vColor.a * a, vColor.a * a);
}
)";

const char* kTexVs = R"(
attribute vec3 aPos;
attribute vec2 aUv;
uniform mat4 uViewProj;
varying vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uSdf 1: a distance-field glyph with outline; 0: a plain premultiplied sprite.
const char* kTexFs = R"(
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uOutline;
uniform float uSmooth;
uniform float uOutlineWidth;
uniform float uSdf;
varying vec2 vUv;
void main() {
    vec4 t = texture2D(uTex, vUv);
    if (uSdf < 0.5) { gl_FragColor = vec4(t.rgb * uColor.rgb, t.a * uColor.a) * vec4(vec3(t.a * uColor.a), 1.0); return; }
    float d = t.a;
    float fill = smoothstep(0.5 - uSmooth, 0.5 + uSmooth, d);
    float edge = smoothstep(0.5 - uOutlineWidth - uSmooth, 0.5 - uOutlineWidth + uSmooth, d);
    vec4 inner = vec4(uColor.rgb * uColor.a, uColor.a);
    vec4 outer = vec4(uOutline.rgb * uOutline.a, uOutline.a);
    gl_FragColor = mix(outer * edge, inner, fill);
}
)";

// The canvas UI: one program for fills, glyphs and images, chosen per vertex so
// they batch together. Fills and images are masked by a rounded box.
const char* kUiVs = R"(
attribute vec4 aPosUv;
attribute vec4 aColor;
attribute vec4 aOutline;
attribute vec4 aBox;
attribute vec2 aShape;
uniform mat4 uViewProj;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vOutline;
varying vec4 vBox;
varying vec2 vShape;
void main() {
    vUv = aPosUv.zw;
    vColor = aColor;
    vOutline = aOutline;
    vBox = aBox;
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPosUv.xy, 0.0, 1.0);
}
)";

const char* kUiFs = R"(
uniform sampler2D uTex;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vOutline;
varying vec4 vBox;
varying vec2 vShape;
float Box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Rhombus(vec2 p, vec2 b) {
    p = abs(p);
    vec2 c = b - 2.0 * p;
    float h = clamp((c.x * b.x - c.y * b.y) / dot(b, b), -1.0, 1.0);
    return length(p - 0.5 * b * vec2(1.0 - h, 1.0 + h)) * sign(p.x * b.y + p.y * b.x - b.x * b.y);
}
float Hexagon(vec2 p, float r) {
    vec3 k = vec3(-0.866025404, 0.5, 0.577350269);
    p = abs(p.yx);
    p -= 2.0 * min(dot(k.xy, p), 0.0) * k.xy;
    p -= vec2(clamp(p.x, -k.z * r, k.z * r), r);
    return length(p) * sign(p.y);
}
float Star(vec2 p, float r, float rf) {
    vec2 k1 = vec2(0.809016994375, -0.587785252292);
    vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
// A round end of radius r1 at the origin tapering to radius r2 at height h.
float UnevenCapsule(vec2 p, float r1, float r2, float h) {
    p.x = abs(p.x);
    float b = (r1 - r2) / h, a = sqrt(1.0 - b * b), k = dot(p, vec2(-b, a));
    if (k < 0.0) return length(p) - r1;
    if (k > a * h) return length(p - vec2(0.0, h)) - r2;
    return dot(p, vec2(a, b)) - r1;
}
float Heart(vec2 p) {
    p.x = abs(p.x);
    if (p.y + p.x > 1.0) return length(p - vec2(0.25, 0.75)) - 0.353553;
    vec2 a = p - vec2(0.0, 1.0), b = p - 0.5 * max(p.x + p.y, 0.0);
    return sqrt(min(dot(a, a), dot(b, b))) * sign(p.x - p.y);
}
// Signed distance to a sprite shape in a box of half size 1, y up.
float ShapeDistance(float id, vec2 p) {
    if (id < 1.5) return length(p) - 1.0;
    if (id < 2.5) return Box(p, vec2(1.0), 0.35);
    if (id < 3.5) return Box(p, vec2(1.0), 0.0);
    if (id < 4.5) return Rhombus(p, vec2(1.0));
    if (id < 5.5) return Hexagon(p, 0.866);
    if (id < 6.5) return Star(p - vec2(0.0, -0.1), 1.05, 0.45);
    if (id < 7.5) return Heart(vec2(p.x * 0.6, (p.y + 1.0) * 0.55)) / 0.575;
    if (id < 8.5) return UnevenCapsule(p - vec2(0.0, -0.3), 0.7, 0.03, 1.27);
    // Shield: a tall box cut by a wedge pointing down; an intersection leaves no seam inside to outline.
    return max(Box(p, vec2(0.85, 1.0), 0.0), dot(vec2(abs(p.x), p.y + 1.0), normalize(vec2(0.9, -0.85))));
}
void main() {
    vec4 inner = vec4(vColor.rgb * vColor.a, vColor.a);
    if (vShape.y > 2.5) {
        float unit = min(vBox.z, vBox.w);
        // A rounded box keeps round corners on any aspect: a stretched one (a tab) would taper.
        float d = vUv.x > 1.5 && vUv.x < 2.5 ? Box(vec2(vBox.x, -vBox.y), vBox.zw, 0.35 * unit)
                                             : ShapeDistance(vUv.x, vec2(vBox.x, -vBox.y) / vBox.zw) * unit;
        vec4 ring = vec4(vOutline.rgb * vOutline.a, vOutline.a);
        gl_FragColor = mix(ring, inner, clamp(-d - vShape.x + 0.5, 0.0, 1.0)) * clamp(0.5 - d, 0.0, 1.0);
        return;
    }
    if (vShape.y > 0.5 && vShape.y < 1.5) {
        float d = texture2D(uTex, vUv).a;
        float fill = smoothstep(0.5 - vBox.x, 0.5 + vBox.x, d);
        if (vBox.y <= 0.0) { gl_FragColor = inner * fill; return; }
        float edge = smoothstep(0.5 - vBox.y - vBox.x, 0.5 - vBox.y + vBox.x, d);
        gl_FragColor = mix(vec4(vOutline.rgb * vOutline.a, vOutline.a) * edge, inner, fill);
        return;
    }
    vec2 q = abs(vBox.xy) - vBox.zw + vec2(vShape.x);
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.x;
    float a = clamp(0.5 - dist, 0.0, 1.0);
    if (vShape.y > 1.5) {
        vec4 t = texture2D(uTex, vUv);
        inner = vec4(t.rgb * t.a, t.a) * inner;
    }
    gl_FragColor = inner * a;
}
)";

GLuint Compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

struct Program {
    GLuint id = 0;
    std::map<std::string, GLint> uniforms;
    GLint U(const char* name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        GLint loc = glGetUniformLocation(id, name);
        uniforms[name] = loc;
        return loc;
    }
};

bool Link(Program& prog, const std::string& prelude, const char* vs, const char* fs, const char* attr1,
          const std::string& name, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, prelude + vs, error);
    if (!v) { error = name + " " + error; return false; }
    GLuint f = Compile(GL_FRAGMENT_SHADER, prelude + fs, error);
    if (!f) { error = name + " " + error; return false; }
    prog.id = glCreateProgram();
    glAttachShader(prog.id, v);
    glAttachShader(prog.id, f);
    glBindAttribLocation(prog.id, 0, "aPos");
    if (attr1) glBindAttribLocation(prog.id, 1, attr1);
    glLinkProgram(prog.id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
        error = name + " program: " + log;
        return false;
    }
    return true;
}

bool LinkUI(Program& prog, const std::string& prelude, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, prelude + kUiVs, error);
    if (!v) { error = "ui " + error; return false; }
    GLuint f = Compile(GL_FRAGMENT_SHADER, prelude + kUiFs, error);
    if (!f) { error = "ui " + error; return false; }
    prog.id = glCreateProgram();
    glAttachShader(prog.id, v);
    glAttachShader(prog.id, f);
    const char* names[] = {"aPosUv", "aColor", "aOutline", "aBox", "aShape"};
    for (GLuint i = 0; i < 5; ++i) glBindAttribLocation(prog.id, i, names[i]);
    glLinkProgram(prog.id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
        error = "ui program: " + std::string(log);
        return false;
    }
    return true;
}

struct GpuMesh {
    GLuint vbo = 0, ibo = 0;
    GLsizei count = 0;
    Vec3 lo, hi;
};

void UniformColor(GLint loc, Color c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }

Vec3 Min3(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Max3(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

void Corners(Vec3 lo, Vec3 hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

}  // namespace

// [SETUP] ----------------------------------------------------------------

// What the passes of one frame share: the viewport, the camera and the light.
struct FrameView {
    int width = 1, height = 1;
    Vec3 lo, hi;  // bounds of what is drawn
    Vec3 eye, lightDir, camRight, camUp;
    Vec3 llo, lhi;  // the bounds in light space
    M4 view, proj, viewProj, lightVP;
    M4 ortho;  // pixels, origin top-left
    std::vector<M4> growth;  // per MinScreenSize group of the frame

    // Where a mesh is drawn: its own matrix, grown with its group.
    M4 ModelOf(const MeshDraw& m) const {
        return m.minSize >= 0 && static_cast<size_t>(m.minSize) < growth.size() ? growth[static_cast<size_t>(m.minSize)] * m.model
                                                                              : m.model;
    }
};

struct Renderer::Impl {
    RendererOptions options;
    Program lit, depth, color, tex;
    std::map<std::string, GpuMesh> meshes;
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
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    }
    // Attribute 0: xyz; attribute 1: `extra` floats, interleaved.
    void Layout(int extra) {
        GLsizei stride = static_cast<GLsizei>((3 + extra) * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        if (extra > 0) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, extra, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        } else {
            glDisableVertexAttribArray(1);
        }
    }
    GLuint Sprite(const std::string& path);
    GLuint ImageTexture(const std::string& file);  // a path with its extension ("Sprites/Coin.png")
    Program ui;
    GLuint uiIndices = 0;
    std::vector<const MeshDraw*> transparent;  // this frame's, for the transparent pass
    int drawCalls = 0;
    void CountDraw() { ++drawCalls; }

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
    void DrawTextRun(const std::vector<float>& v, const std::vector<float>& shadow, float smooth, Color color, Color outline);
    void DrawGlyphs(const std::string& s, const M4& place, float size, Color color, Color outline, float pixelsPerUnit,
                    float align, Vec3 right, Vec3 up);
    void OverlayFill(const FrameView& v, const std::vector<Vec2>& pts, Color k, float cx, float cy, float hw, float hh,
                     float radius, GLenum mode);
    void OverlayRect(const FrameView& v, float x, float y, float w, float h, Color k, float radius);

    void ShadowPass(const FrameView& v, const FrameData& frame);
    void BackgroundPass(const FrameView& v, const FrameData& frame);
    void OpaquePass(const FrameView& v, const FrameData& frame);
    void ConfettiPass(const FrameView& v, const FrameData& frame);
    void TrailPass(const FrameView& v, const FrameData& frame);
    void TransparentPass(const FrameView& v);
    void WorldTextPass(const FrameView& v, const FrameData& frame);
    void OverlayPass(const FrameView& v, const FrameData& frame);
    // The UI's indices [from, to): a 3D view is drawn between two such runs.
    void UIPass(const FrameView& v, const UIDrawList& list, uint32_t from, uint32_t to);
    void UIWithViews(const FrameView& v, const FrameData& frame);
    void ModelViewPass(const FrameView& v, const ViewDraw& view);
    std::vector<const ViewDraw*> viewOrder;  // kept: no allocation in a steady frame
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
int Renderer::drawCalls() const { return impl_->drawCalls; }
Renderer::~Renderer() = default;

void Renderer::SnapCamera() { framing_.Snap(); }

void Renderer::ContextLost() { lost_ = true; }

bool Renderer::ContextRestored(std::string& error) {
    // The old names died with the context: the old state is dropped, never deleted.
    // It lives until Init has installed the new font, which the UI's layout uses.
    auto old = std::exchange(impl_, std::make_unique<Impl>());
    if (!Init(old->options, error)) return false;
    lost_ = false;
    return true;
}

bool Renderer::Init(const RendererOptions& options, std::string& error) {
    Impl& r = *impl_;
    r.options = options;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    bool es = version && std::strstr(version, "OpenGL ES");
#ifdef __EMSCRIPTEN__
    es = true;
#endif
    std::string prelude = es ? "#version 100\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n"
                             : "#version 120\n";
    if (!Link(r.lit, prelude, kLitVs, kLitFs, "aNormal", "lit", error)) return false;
    if (!Link(r.depth, prelude, kDepthVs, kDepthFs, nullptr, "depth", error)) return false;
    if (!Link(r.color, prelude, kColorVs, kColorFs, "aColor", "color", error)) return false;
    if (!Link(r.tex, prelude, kTexVs, kTexFs, "aUv", "text", error)) return false;
    if (!LinkUI(r.ui, prelude, error)) return false;

    for (const std::string& name : BuiltinMeshNames()) {
        const MeshData* d = BuiltinMesh(name);
        GpuMesh g;
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d->vertices.size() * sizeof(float)), d->vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d->indices.size() * sizeof(uint16_t)), d->indices.data(), GL_STATIC_DRAW);
        g.count = static_cast<GLsizei>(d->indices.size());
        g.lo = d->boundsMin;
        g.hi = d->boundsMax;
        r.meshes[name] = g;
    }
    glGenBuffers(1, &r.stream);
    glGenBuffers(1, &r.uiIndices);

    r.shadowSize = options.shadowMapSize;
    glGenTextures(1, &r.shadowTex);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, r.shadowSize, r.shadowSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &r.shadowDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, r.shadowDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, r.shadowSize, r.shadowSize);
    glGenFramebuffers(1, &r.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.shadowTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r.shadowDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "shadow framebuffer incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r.whiteTex);
    glBindTexture(GL_TEXTURE_2D, r.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::string fontError;
    if (r.font.Load(options.fontPath, fontError)) {
        // UI text is laid out in the engine: it measures with the glyphs baked here.
        FontFace::Install(r.font.Face());
        glGenTextures(1, &r.fontTex);
        glBindTexture(GL_TEXTURE_2D, r.fontTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, r.font.atlasWidth, r.font.atlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     r.font.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        std::fprintf(stderr, "renderer: %s; text is not drawn\n", fontError.c_str());
        r.fontFailed = true;
    }
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height) {
    int n = 0;
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &n, 4);
    if (!px) return false;
    rgba.assign(px, px + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(px);
    return true;
}

GLuint Renderer::Impl::Sprite(const std::string& path) {
    auto it = sprites.find(path);
    if (it != sprites.end()) return it->second.second ? it->second.first : whiteTex;
    std::string file = options.assetRoot + "/" + path + ".png";
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "renderer: sprite %s: %s\n", file.c_str(), stbi_failure_reason());
        sprites[path] = {0, false};
        return whiteTex;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(px);
    sprites[path] = {t, true};
    return t;
}

// [PASSES] ---------------------------------------------------------------
// Render places the camera, then runs one function per pass in draw order.

void Renderer::Render(const FrameData& frame, int width, int height, float dt) {
    if (lost_) return;
    Impl& r = *impl_;
    const FrameView v = PlaceCamera(frame, std::max(width, 1), std::max(height, 1), dt);
    r.drawCalls = 0;
    r.GroupBatches(v, frame);
    r.ShadowPass(v, frame);
    r.BackgroundPass(v, frame);
    r.OpaquePass(v, frame);
    r.ConfettiPass(v, frame);
    r.TrailPass(v, frame);
    r.TransparentPass(v);
    r.WorldTextPass(v, frame);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    r.UIWithViews(v, frame);
    r.OverlayPass(v, frame);  // full-screen overlays (ads) cover the game's UI too
    glDisable(GL_BLEND);
}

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
        auto it = r.meshes.find(m.mesh);
        if (it == r.meshes.end()) {
            if (std::find(r.unknownMeshes.begin(), r.unknownMeshes.end(), m.mesh) == r.unknownMeshes.end()) {
                std::fprintf(stderr, "renderer: unknown mesh \"%s\"; drawn as nothing\n", m.mesh.c_str());
                r.unknownMeshes.push_back(m.mesh);
            }
            continue;
        }
        if (m.minSize >= 0) continue;
        Vec3 c[8];
        Corners(it->second.lo, it->second.hi, c);
        for (auto& p : c) {
            Vec3 w = m.model.Point(p);
            lo = Min3(lo, w);
            hi = Max3(hi, w);
        }
    }
    bool empty = lo.x > hi.x;
    if (empty) { lo = {-2, -0.5f, -2}; hi = {2, 0.5f, 2}; }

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
    v.lightVP = M4::Ortho(llo.x - 0.3f, lhi.x + 0.3f, llo.y - 0.3f, lhi.y + 0.3f, llo.z - 1.0f, lhi.z + 1.0f) * lightView;
    v.ortho = M4::Ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
    return v;
}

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
    glUniformMatrix4fv(r.depth.U("uLightVP"), 1, GL_FALSE, v.lightVP.data());
    // Tiles lie at floor level, where their shadows fall on nothing; skipping them halves the pass.
    auto casts = [](const MeshDraw& m) {
        return m.castShadows && m.color.a >= 0.5f && m.shader != "unlit" && m.mesh != "tile";
    };
    const M4 identity;
    for (const Batch& b : r.batches) {
        if (b.members.size() < 2 || !casts(*b.members[0])) continue;
        glUniformMatrix4fv(r.depth.U("uModel"), 1, GL_FALSE, identity.data());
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
        auto it = r.meshes.find(m.mesh);
        if (it == r.meshes.end() || !casts(m)) return;
        glBindBuffer(GL_ARRAY_BUFFER, it->second.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it->second.ibo);
        r.Layout(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        const M4 model = v.ModelOf(m);
        glUniformMatrix4fv(r.depth.U("uModel"), 1, GL_FALSE, model.data());
        CountDraw();
        glDrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_SHORT, nullptr);
    };
    for (const Batch& b : r.batches)
        if (b.members.size() == 1) drawOne(*b.members[0]);
    for (const MeshDraw* m : r.transparent) drawOne(*m);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::BackgroundPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    const CameraDraw& cam = frame.camera;
    glViewport(0, 0, v.width, v.height);
    glClearColor(cam.backgroundBottom.r, cam.backgroundBottom.g, cam.backgroundBottom.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(r.color.id);
    M4 identity;
    glUniformMatrix4fv(r.color.U("uViewProj"), 1, GL_FALSE, identity.data());
    glUniform4f(r.color.U("uRect"), 0, 0, 1e6f, 1e6f);
    glUniform1f(r.color.U("uRadius"), 0);
    {
        Color t = cam.backgroundTop, b = cam.backgroundBottom;
        Color mid = Lerp(t, b, 0.55f);
        std::vector<float> quad = {-1, -1, 0, b.r, b.g, b.b, 1,   1, -1, 0, b.r, b.g, b.b, 1,
                                -1, 0.1f, 0, mid.r, mid.g, mid.b, 1, 1, 0.1f, 0, mid.r, mid.g, mid.b, 1,
                                -1, 1, 0, t.r, t.g, t.b, 1,   1, 1, 0, t.r, t.g, t.b, 1};
        r.Stream(quad);
        r.Layout(4);
        CountDraw();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 6);
    }
}

void Renderer::Impl::DrawMesh(const FrameView& v, const MeshDraw& m) {
    auto it = meshes.find(m.mesh);
    if (it == meshes.end()) return;
    glBindBuffer(GL_ARRAY_BUFFER, it->second.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it->second.ibo);
    Layout(3);
    const M4 model = v.ModelOf(m);
    glUniformMatrix4fv(lit.U("uModel"), 1, GL_FALSE, model.data());
    auto nm = model.NormalMatrix();
    glUniformMatrix3fv(lit.U("uNormalMat"), 1, GL_FALSE, nm.data());
    UniformColor(lit.U("uColor"), m.color);
    glUniform1f(lit.U("uMode"), ShaderMode(m.shader));
    CountDraw();
    glDrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_SHORT, nullptr);
}

// Opaque meshes; the transparent ones are kept for their own pass, far to near.
void Renderer::Impl::OpaquePass(const FrameView& v, const FrameData&) {
    Impl& r = *this;
    glEnable(GL_DEPTH_TEST);
    glUseProgram(r.lit.id);
    glUniformMatrix4fv(r.lit.U("uViewProj"), 1, GL_FALSE, v.viewProj.data());
    glUniformMatrix4fv(r.lit.U("uLightVP"), 1, GL_FALSE, v.lightVP.data());
    glUniform3f(r.lit.U("uLightDir"), v.lightDir.x, v.lightDir.y, v.lightDir.z);
    glUniform3f(r.lit.U("uEye"), v.eye.x, v.eye.y, v.eye.z);
    glUniform3f(r.lit.U("uSky"), 0.92f, 0.95f, 1.0f);
    glUniform3f(r.lit.U("uGround"), 0.62f, 0.55f, 0.66f);
    glUniform1f(r.lit.U("uFloorY"), v.lo.y);
    // About two shadow texels in world units.
    glUniform1f(r.lit.U("uShadowOffset"), 2.0f * std::max(v.lhi.x - v.llo.x, v.lhi.y - v.llo.y) / static_cast<float>(r.shadowSize));
    glUniform2f(r.lit.U("uShadowTexel"), 1.0f / static_cast<float>(r.shadowSize), 1.0f / static_cast<float>(r.shadowSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glUniform1i(r.lit.U("uShadowMap"), 0);
    const M4 identity;
    const auto normalIdentity = identity.NormalMatrix();
    for (const Batch& b : r.batches) {
        if (b.members.size() == 1) {
            DrawMesh(v, *b.members[0]);
            continue;
        }
        glUniformMatrix4fv(lit.U("uModel"), 1, GL_FALSE, identity.data());
        glUniformMatrix3fv(lit.U("uNormalMat"), 1, GL_FALSE, normalIdentity.data());
        UniformColor(lit.U("uColor"), b.color);
        glUniform1f(lit.U("uMode"), b.mode);
        for (const BatchChunk& c : b.chunks) {
            glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
            Layout(3);
            CountDraw();
            glDrawElements(GL_TRIANGLES, c.count, GL_UNSIGNED_SHORT, nullptr);
        }
    }
}

// Sorts this frame's meshes into the transparent list and the opaque batches,
// rebuilding a batch whose members moved, came or went.
void Renderer::Impl::GroupBatches(const FrameView& v, const FrameData& frame) {
    transparent.clear();
    for (Batch& b : batches) b.members.clear();
    for (const MeshDraw& m : frame.meshes) {
        if (m.color.a < 0.999f) {
            transparent.push_back(&m);
            continue;
        }
        const float mode = ShaderMode(m.shader);
        auto same = [&](const Batch& b) {
            return b.mode == mode && b.castShadows == m.castShadows && b.color.r == m.color.r && b.color.g == m.color.g &&
                   b.color.b == m.color.b && b.color.a == m.color.a && b.mesh == m.mesh;
        };
        auto it = std::find_if(batches.begin(), batches.end(), same);
        if (it == batches.end()) {
            Batch b;
            b.mesh = m.mesh;
            b.color = m.color;
            b.mode = mode;
            b.castShadows = m.castShadows;
            batches.push_back(std::move(b));
            it = batches.end() - 1;
        }
        it->members.push_back(&m);
    }
    // Groups gone from the frame give their buffers back.
    for (Batch& b : batches)
        if (b.members.empty()) FreeBatch(b);
    batches.erase(std::remove_if(batches.begin(), batches.end(), [](const Batch& b) { return b.members.empty(); }),
                  batches.end());
    for (Batch& b : batches) {
        if (b.members.size() < 2) continue;
        b.models.clear();
        for (const MeshDraw* m : b.members) b.models.push_back(v.ModelOf(*m));
        bool unchanged = b.builtFrom.size() == b.models.size();
        for (size_t i = 0; unchanged && i < b.models.size(); ++i) unchanged = b.builtFrom[i].m == b.models[i].m;
        if (!unchanged) BuildBatch(b);
    }
}

void Renderer::Impl::BuildBatch(Batch& b) {
    FreeBatch(b);
    b.builtFrom.clear();
    b.builtFrom = b.models;
    const MeshData* d = BuiltinMesh(b.mesh);
    if (!d || d->VertexCount() == 0) return;
    const size_t nv = d->VertexCount();
    // 16-bit indices (all WebGL 1 has): a chunk holds as many copies as fit.
    const size_t perChunk = std::max<size_t>(1, 65535 / nv);
    for (size_t first = 0; first < b.members.size(); first += perChunk) {
        const size_t last = std::min(b.members.size(), first + perChunk);
        batchVertices.clear();
        batchIndices.clear();
        for (size_t k = first; k < last; ++k) {
            const M4& model = b.models[k];
            const auto n = model.NormalMatrix();
            const auto base = static_cast<uint16_t>((k - first) * nv);
            for (size_t i = 0; i < nv; ++i) {
                const float* v = &d->vertices[i * 6];
                const Vec3 p = model.Point({v[0], v[1], v[2]});
                batchVertices.insert(batchVertices.end(), {p.x, p.y, p.z, n[0] * v[3] + n[3] * v[4] + n[6] * v[5],
                                                           n[1] * v[3] + n[4] * v[4] + n[7] * v[5],
                                                           n[2] * v[3] + n[5] * v[4] + n[8] * v[5]});
            }
            for (uint16_t i : d->indices) batchIndices.push_back(static_cast<uint16_t>(base + i));
        }
        BatchChunk c;
        glGenBuffers(1, &c.vbo);
        glGenBuffers(1, &c.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(float)), batchVertices.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchIndices.size() * sizeof(uint16_t)),
                     batchIndices.data(), GL_DYNAMIC_DRAW);
        c.count = static_cast<GLsizei>(batchIndices.size());
        b.chunks.push_back(c);
    }
}

void Renderer::Impl::FreeBatch(Batch& b) {
    for (BatchChunk& c : b.chunks) {
        glDeleteBuffers(1, &c.vbo);
        glDeleteBuffers(1, &c.ibo);
    }
    b.chunks.clear();
    b.builtFrom.clear();
}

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
    glScissor(static_cast<GLint>(view.clip.x), static_cast<GLint>(static_cast<float>(v.height) - (view.clip.y + view.clip.h)),
              static_cast<GLsizei>(std::ceil(view.clip.w)), static_cast<GLsizei>(std::ceil(view.clip.h)));
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const float pitch = view.pitch * 3.14159265f / 180.0f;
    const Vec3 focus{0, view.focusHeight, 0};
    const Vec3 eye = focus + Vec3{0, std::sin(pitch), std::cos(pitch)} * view.distance;
    const M4 viewProj = M4::Perspective(view.fieldOfView, static_cast<float>(w) / static_cast<float>(h), 0.05f, 50.0f) *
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

// Confetti: small two-sided cards, shaded by how they face the light as they tumble.
void Renderer::Impl::ConfettiPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    if (frame.particles.empty()) return;
    {
        std::vector<float> verts;
        verts.reserve(frame.particles.size() * 6 * 7);
        for (const ParticleDraw& p : frame.particles) {
            M4 rot = M4::AxisAngle(p.axis, p.angle);
            Vec3 a = rot.Dir({p.size * 0.5f, 0, 0}), b = rot.Dir({0, p.size * 0.32f, 0});
            Vec3 n = M4::Normalize(Vec3::Cross(a, b));
            float shade = 0.62f + 0.38f * std::fabs(Vec3::Dot(n, v.lightDir));
            Color c{p.color.r * shade, p.color.g * shade, p.color.b * shade, p.color.a};
            Vec3 q[4] = {p.position - a - b, p.position + a - b, p.position + a + b, p.position - a + b};
            int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order) verts.insert(verts.end(), {q[i].x, q[i].y, q[i].z, c.r, c.g, c.b, c.a});
        }
        glUseProgram(r.color.id);
        glUniformMatrix4fv(r.color.U("uViewProj"), 1, GL_FALSE, v.viewProj.data());
        glUniform4f(r.color.U("uRect"), 0, 0, 1e6f, 1e6f);
        glUniform1f(r.color.U("uRadius"), 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        r.Stream(verts);
        r.Layout(4);
        CountDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 7));
    }
}

// Trails: flat ribbons along the ground, narrowing and fading with age.
void Renderer::Impl::TrailPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(r.color.id);
    glUniformMatrix4fv(r.color.U("uViewProj"), 1, GL_FALSE, v.viewProj.data());
    glUniform4f(r.color.U("uRect"), 0, 0, 1e6f, 1e6f);
    glUniform1f(r.color.U("uRadius"), 0);
    std::vector<float> verts;
    for (const TrailDraw& t : frame.trails) {
        if (t.points.size() < 2) continue;
        verts.clear();
        const size_t n = t.points.size();
        const bool specks = t.style == "puffs" || t.style == "sparkle" || t.style == "bubbles" || t.style == "snow";
        for (size_t i = 0; i < n; ++i) {
            float life = i < t.life.size() ? t.life[i] : 1.0f;
            Color k = t.color;
            if (t.style == "rainbow") {
                // Hue walks along the trail, so the colours seem to flow behind the avatar.
                float h = std::fmod(static_cast<float>(i) * 0.09f, 1.0f) * 6.0f;
                k = {std::clamp(std::fabs(h - 3) - 1, 0.0f, 1.0f), std::clamp(2 - std::fabs(h - 2), 0.0f, 1.0f),
                     std::clamp(2 - std::fabs(h - 4), 0.0f, 1.0f), t.color.a};
            } else if (t.style == "flame") {
                k = Lerp(Color{1.0f, 0.85f, 0.2f, t.color.a}, t.color, life);
            }
            const Vec3 p = t.points[i];
            if (specks) {
                // Specks every few centimetres along the path, however fast the avatar went.
                const Vec3 next = i + 1 < n ? t.points[i + 1] : p;
                const float nextLife = i + 1 < t.life.size() ? t.life[i + 1] : life;
                const int steps = i + 1 < n ? std::clamp(static_cast<int>((next - p).Magnitude() / 0.12f), 1, 16) : 1;
                for (int j = 0; j < steps; ++j) {
                    const float f = static_cast<float>(j) / static_cast<float>(steps);
                    const float l = life + (nextLife - life) * f;
                    const float al = k.a * l;
                    const int seq = static_cast<int>(i) * 16 + j;
                    float size = t.width * 0.4f, rise = 0;
                    if (t.style == "puffs") size *= 0.6f + 1.2f * (1 - l);
                    if (t.style == "bubbles") rise = 0.45f * (1 - l) + 0.05f * static_cast<float>(seq % 3);
                    if (t.style == "snow") rise = 0.5f * l - 0.05f;
                    if (t.style == "sparkle") size *= seq % 2 ? 0.55f : 1.0f;
                    const Vec3 c = p + (next - p) * f + Vec3{0, 0.12f + rise, 0};
                    const Vec3 rx = v.camRight * size, uy = v.camUp * size;
                    // A diamond for sparks, a square for the rest, facing the camera.
                    Vec3 q[4];
                    if (t.style == "sparkle") {
                        q[0] = c + uy; q[1] = c + rx; q[2] = c - uy; q[3] = c - rx;
                    } else {
                        q[0] = c - rx + uy; q[1] = c + rx + uy; q[2] = c + rx - uy; q[3] = c - rx - uy;
                    }
                    for (int idx : {0, 1, 2, 0, 2, 3})
                        verts.insert(verts.end(), {q[idx].x, q[idx].y, q[idx].z, k.r, k.g, k.b, al});
                }
                continue;
            }
            Vec3 d = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
            d.y = 0;
            Vec3 side = M4::Normalize(Vec3::Cross({0, 1, 0}, d));
            if (d.SqrMagnitude() < 1e-8f) side = {1, 0, 0};
            float w = t.width * 0.5f * (0.35f + 0.65f * life);
            if (t.style == "flame") w *= 0.6f + 0.8f * std::sin(3.14159265f * life);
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

void Renderer::Impl::TransparentPass(const FrameView& v) {
    Impl& r = *this;
    if (!transparent.empty()) {
        std::sort(transparent.begin(), transparent.end(), [&v](const MeshDraw* a, const MeshDraw* b) {
            return (a->model.Point({}) - v.eye).SqrMagnitude() > (b->model.Point({}) - v.eye).SqrMagnitude();
        });
        glUseProgram(r.lit.id);
        glBindTexture(GL_TEXTURE_2D, r.shadowTex);
        for (const MeshDraw* m : transparent) DrawMesh(v, *m);
    }
}

// A line of glyphs placed by `place` along right/up: a soft drop shadow, then the outlined glyphs.
void Renderer::Impl::GlyphVertices(const std::string& s, const M4& place, float size, float align, Vec3 right, Vec3 up,
                                   std::vector<float>& out) {
    glyphQuads.clear();
    float width = font.Layout(s, glyphQuads);
    float ox = -width * align, oy = -0.5f;
    for (const GlyphQuad& g : glyphQuads) {
        float xs[2] = {g.x0 + ox, g.x1 + ox}, ys[2] = {g.y0 + oy, g.y1 + oy};
        float us[2] = {g.u0, g.u1}, vs[2] = {g.v0, g.v1};
        int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (auto& c : corners) {
            Vec3 p = place.Point(right * (xs[c[0]] * size) + up * (ys[c[1]] * size));
            out.insert(out.end(), {p.x, p.y, p.z, us[c[0]], vs[c[1]]});
        }
    }
}

// One screen pixel, in distance-field units (0.5 = the spread).
float Renderer::Impl::GlyphSmoothing(float size, float pixelsPerUnit) const {
    return std::clamp(0.5f / std::max(font.sdfSpread * size * pixelsPerUnit, 0.5f), 0.01f, 0.4f);
}

namespace {
// The soft drop shadow under text: its quads a tenth of the size down and a little right.
void ShadowCopy(const std::vector<float>& v, size_t from, float size, Vec3 right, Vec3 up, std::vector<float>& out) {
    const M4 shifted = M4::Translate(up * (-0.09f * size) + right * (0.04f * size));
    for (size_t i = from; i < v.size(); i += 5) {
        Vec3 p = shifted.Point({v[i], v[i + 1], v[i + 2]});
        out.insert(out.end(), {p.x, p.y, p.z, v[i + 3], v[i + 4]});
    }
}
}  // namespace

void Renderer::Impl::DrawTextRun(const std::vector<float>& v, const std::vector<float>& shadow, float smooth, Color color,
                                 Color outline) {
    if (v.empty()) return;
    glUniform1f(tex.U("uSdf"), 1);
    if (outline.a > 0 && !shadow.empty()) {
        Stream(shadow);
        Layout(2);
        glUniform1f(tex.U("uSmooth"), std::min(0.45f, smooth * 4 + 0.08f));
        glUniform1f(tex.U("uOutlineWidth"), 0.18f);
        UniformColor(tex.U("uColor"), {0, 0, 0, 0.22f * color.a});
        UniformColor(tex.U("uOutline"), {0, 0, 0, 0.22f * color.a});
        CountDraw();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadow.size() / 5));
    }
    Stream(v);
    Layout(2);
    glUniform1f(tex.U("uSmooth"), smooth);
    glUniform1f(tex.U("uOutlineWidth"), outline.a > 0 ? 0.16f : 0.0f);
    UniformColor(tex.U("uColor"), color);
    UniformColor(tex.U("uOutline"), outline);
    CountDraw();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 5));
}

void Renderer::Impl::DrawGlyphs(const std::string& s, const M4& place, float size, Color color, Color outline,
                                float pixelsPerUnit, float align, Vec3 right, Vec3 up) {
    std::vector<float> v, shadow;
    GlyphVertices(s, place, size, align, right, up, v);
    if (outline.a > 0) ShadowCopy(v, 0, size, right, up, shadow);
    DrawTextRun(v, shadow, GlyphSmoothing(size, pixelsPerUnit), color, outline);
}

// World labels that share a colour, a depth mode and (nearly) a pixel size draw
// together: one call for their shadows, one for their letters.
void Renderer::Impl::WorldTextPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    if (!r.fontTex || frame.texts.empty()) return;
    glUseProgram(r.tex.id);
    glUniformMatrix4fv(r.tex.U("uViewProj"), 1, GL_FALSE, v.viewProj.data());
    glBindTexture(GL_TEXTURE_2D, r.fontTex);
    glUniform1i(r.tex.U("uTex"), 0);
    const Color outline{0.22f, 0.18f, 0.32f, 0.85f};
    size_t used = 0;
    for (const TextDraw& t : frame.texts) {
        if (t.text.empty() || t.color.a <= 0) continue;
        Vec3 pos = t.model.Point({0, 0, 0});
        Vec3 right = v.camRight, up = v.camUp;
        if (!t.billboard) {
            right = t.model.Dir({1, 0, 0});
            up = t.model.Dir({0, 1, 0});
            float sx = right.Magnitude();
            if (sx > 1e-6f) right = right * (1.0f / sx); else right = v.camRight;
            float sy = up.Magnitude();
            if (sy > 1e-6f) up = up * (1.0f / sy); else up = v.camUp;
        }
        // Pixels per world unit at the text's distance.
        Vec3 vp = v.view.Point(pos);
        float ppu = static_cast<float>(v.height) * 0.5f * v.proj(1, 1) / std::max(vp.z, 0.01f);
        const float smooth = r.GlyphSmoothing(t.size, ppu);
        // Edge softness within about 10 % of each other looks the same.
        const int smoothStep = static_cast<int>(std::lround(std::log(smooth) / std::log(1.1f)));
        auto same = [&](const TextRun& run) {
            return run.billboard == t.billboard && run.smoothStep == smoothStep && run.color.r == t.color.r &&
                   run.color.g == t.color.g && run.color.b == t.color.b && run.color.a == t.color.a;
        };
        auto it = std::find_if(r.textRuns.begin(), r.textRuns.begin() + static_cast<std::ptrdiff_t>(used), same);
        if (it == r.textRuns.begin() + static_cast<std::ptrdiff_t>(used)) {
            if (used == r.textRuns.size()) r.textRuns.emplace_back();
            it = r.textRuns.begin() + static_cast<std::ptrdiff_t>(used++);
            it->billboard = t.billboard;
            it->color = t.color;
            it->smooth = smooth;
            it->smoothStep = smoothStep;
            it->vertices.clear();
            it->shadow.clear();
        }
        const size_t from = it->vertices.size();
        r.GlyphVertices(t.text, M4::Translate(pos), t.size, 0.5f, right, up, it->vertices);
        ShadowCopy(it->vertices, from, t.size, right, up, it->shadow);
    }
    for (size_t i = 0; i < used; ++i) {
        const TextRun& run = r.textRuns[i];
        if (run.billboard) glDisable(GL_DEPTH_TEST); else glEnable(GL_DEPTH_TEST);
        r.DrawTextRun(run.vertices, run.shadow, run.smooth, run.color, outline);
    }
}

// A rounded box in pixel space; with radius 0 and a huge mask, any triangle list in `pts`.
void Renderer::Impl::OverlayFill(const FrameView& v, const std::vector<Vec2>& pts, Color k, float cx, float cy, float hw,
                                 float hh, float radius, GLenum mode) {
    glUseProgram(color.id);
    glUniformMatrix4fv(color.U("uViewProj"), 1, GL_FALSE, v.ortho.data());
    glUniform4f(color.U("uRect"), cx, cy, hw, hh);
    glUniform1f(color.U("uRadius"), radius);
    std::vector<float> verts;
    for (const Vec2& p : pts) verts.insert(verts.end(), {p.x, p.y, 0, k.r, k.g, k.b, k.a});
    Stream(verts);
    Layout(4);
    CountDraw();
    glDrawArrays(mode, 0, static_cast<GLsizei>(pts.size()));
}

void Renderer::Impl::OverlayRect(const FrameView& v, float x, float y, float w, float h, Color k, float radius) {
    float x0 = x - 1, y0 = y - 1, x1 = x + w + 1, y1 = y + h + 1;
    OverlayFill(v, {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}, k, x + w * 0.5f, y + h * 0.5f, w * 0.5f, h * 0.5f,
                std::min({radius, w * 0.5f, h * 0.5f}), GL_TRIANGLE_STRIP);
}

// The 2D overlay list (full-screen overlays drawn by the front end).
void Renderer::Impl::OverlayPass(const FrameView& v, const FrameData& frame) {
    Impl& r = *this;
    if (frame.overlay.commands.empty()) return;
    {
        for (const DrawCommand2D& c : frame.overlay.commands) {
            if (c.kind == DrawCommand2D::Kind::Rect) {
                r.OverlayRect(v, c.x, c.y, c.w, c.h, c.color, c.radius);
            } else if (c.kind == DrawCommand2D::Kind::Sprite) {
                glUseProgram(r.tex.id);
                glUniformMatrix4fv(r.tex.U("uViewProj"), 1, GL_FALSE, v.ortho.data());
                glBindTexture(GL_TEXTURE_2D, r.Sprite(c.sprite));
                glUniform1i(r.tex.U("uTex"), 0);
                glUniform1f(r.tex.U("uSdf"), 0);
                UniformColor(r.tex.U("uColor"), c.color);
                float x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
                std::vector<float> quad = {x0, y0, 0, 0, 0, x1, y0, 0, 1, 0, x0, y1, 0, 0, 1, x1, y1, 0, 1, 1};
                r.Stream(quad);
                r.Layout(2);
                CountDraw();
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            } else if (r.fontTex) {
                glUseProgram(r.tex.id);
                glUniformMatrix4fv(r.tex.U("uViewProj"), 1, GL_FALSE, v.ortho.data());
                glBindTexture(GL_TEXTURE_2D, r.fontTex);
                glUniform1i(r.tex.U("uTex"), 0);
                float cap = c.h * 0.7f;  // capitals are 0.7 of the font size
                float align = c.align == DrawCommand2D::Align::Left ? 0.0f : (c.align == DrawCommand2D::Align::Center ? 0.5f : 1.0f);
                // Layout is y up around the capitals' middle; the box's top is y.
                r.DrawGlyphs(c.text, M4::Translate({c.x, c.y + c.h * 0.5f, 0}), cap, c.color, c.outline, 1.0f, align,
                           {1, 0, 0}, {0, -1, 0});
            }
        }
    }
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
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UIVertex)), list.vertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint16_t)),
                     list.indices.data(), GL_STREAM_DRAW);
    }
    for (GLuint a = 0; a < 5; ++a) glEnableVertexAttribArray(a);
    const auto stride = static_cast<GLsizei>(sizeof(UIVertex));
    for (const UIDrawCommand& c : list.commands) {
        const uint32_t first = std::max(c.indexOffset, from), last = std::min(c.indexOffset + c.indexCount, to);
        if (first >= last) continue;
        const size_t base = c.vertexOffset * sizeof(UIVertex);
        auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, pos)));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, color)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, outline)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, box)));
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UIVertex, radius)));
        glBindTexture(GL_TEXTURE_2D, c.texture.empty() ? (fontTex ? fontTex : whiteTex) : ImageTexture(c.texture));
        // Scissor counts rows from the bottom; whole pixels that cover the clip.
        const float x0 = std::floor(c.clip.x), y0 = std::floor(c.clip.y);
        const float x1 = std::ceil(c.clip.x + c.clip.w), y1 = std::ceil(c.clip.y + c.clip.h);
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(v.height) - y1),
                  static_cast<GLsizei>(std::max(0.0f, x1 - x0)), static_cast<GLsizei>(std::max(0.0f, y1 - y0)));
        CountDraw();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(last - first), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(first * sizeof(uint16_t)));
    }
    // Later passes enable only what they use: leave no array pointing into this buffer.
    for (GLuint a = 2; a < 5; ++a) glDisableVertexAttribArray(a);
    glDisable(GL_SCISSOR_TEST);
}

GLuint Renderer::Impl::ImageTexture(const std::string& file) {
    const std::string ext = ".png";
    if (file.size() > ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0)
        return Sprite(file.substr(0, file.size() - ext.size()));
    return Sprite(file);
}

std::vector<uint8_t> Renderer::ReadPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(width * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * row], &px[static_cast<size_t>(height - 1 - y) * row], row);
    return flipped;
}

}  // namespace sw::gl
