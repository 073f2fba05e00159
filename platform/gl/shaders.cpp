// The renderer's GLSL, written once for GLSL ES 1.00 and desktop 1.20 (the
// prelude picks), and its compiling and linking: lit meshes with the shadow
// lookup, the shadow map's packed depth, coloured vertices, textured and
// distance-field text, and the canvas UI's shapes.
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/gl/glsl_minify.h"
#include "platform/gl/renderer_internal.h"

namespace sw::gl {
namespace {

// Holds the GLSL of five programs and turns it into linked GL programs in two phases, so that the
// driver can work while the caller does something else. StartPrograms issues the compiles and
// links without asking for results, ProgramsBuilt polls for completion, and CheckPrograms collects
// the results and releases the shader objects. ProgramSet splits the work: the text program alone
// is First and the other four are Rest. On the desktop a ProgramCache may supply a linked program;
// its shader ids then stay unset, which is how CheckLink recognises it. The fragment shaders that
// produce colour write it premultiplied by alpha, so blending has to expect that.
constexpr char kLitVs[] = R"(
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
constexpr char kLitFs[] = R"(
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

// The depth is brought to the range 0 to 1 with the same formula kLitFs applies to vShadow, so the
// stored and the looked-up depth can be compared directly. A change to one has to be made in the
// other. The uniform uLightVP likewise has to be the matrix the lit pass uses.
constexpr char kDepthVs[] = R"(
attribute vec3 aPos;
uniform mat4 uLightVP;
uniform mat4 uModel;
varying float vDepth;
void main() {
    gl_Position = uLightVP * uModel * vec4(aPos, 1.0);
    vDepth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
}
)";

// Spreads one depth over four 8-bit channels, each holding what the one before could not.
// Subtracting the next channel's share leaves the first three as exact multiples of 1/255, so
// storing them loses nothing. For a depth of 0.5 the fractions are all 0.5; the first three then
// become 127/255 and the last stays 0.5. Unpack in kLitFs adds them back with weights 1, 1/255,
// 1/65025 and 1/16581375, which gives 0.5 again. The target must be written without blending, and
// read without filtering, as mixed channels do not decode to a mixed depth.
constexpr char kDepthFs[] = R"(
varying float vDepth;
void main() {
    vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * vDepth);
    enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = enc;
}
)";

// Coloured vertices in world or screen space: background, trails, confetti.
constexpr char kColorVs[] = R"(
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
constexpr char kColorFs[] = R"(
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

// Texture coordinates in aUv.xy, or an opaque colour in all of aUv for the background of
// the logo's frame, which draws with this program alone: a start builds it first.
constexpr char kTexVs[] = R"(
attribute vec3 aPos;
attribute vec4 aUv;
uniform mat4 uViewProj;
varying vec4 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uSdf 2: the vertex colour; 1: a distance-field glyph with outline; 0: a plain sprite,
// premultiplied here; -1: one already premultiplied (a still view's picture).
constexpr char kTexFs[] = R"(
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uOutline;
uniform float uSmooth;
uniform float uOutlineWidth;
uniform float uSdf;
varying vec4 vUv;
void main() {
    if (uSdf > 1.5) { gl_FragColor = vUv; return; }
    vec4 t = texture2D(uTex, vUv.xy);
    if (uSdf < -0.5) { gl_FragColor = t * uColor.a; return; }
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
constexpr char kUiVs[] = R"(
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

constexpr char kUiFs[] = R"(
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

// The web downloads them as text, so it gets them minified; the desktop keeps them as
// written, so a driver's error points at a line one can read.
template <const auto& Src>
const char* Source() {
#ifdef __EMSCRIPTEN__
    // The source is a template argument, so each shader has its own minified text.
    return kMinifiedGlsl<Src>.data();
#else
    // Src refers to an array with static storage, so the returned pointer stays valid for the
    // whole run.
    return Src;
#endif
}

// The compile status is deliberately left unread, since asking for it could make the driver finish
// the compile first. CheckLink asks for it only after a failed link.
GLuint StartShader(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    // The null length means that the text ends at its terminator. GL copies it during this call,
    // so src may go away as soon as the function returns.
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return s;
}

// Attributes are bound in the order given, from location 0. Nothing is asked back:
// the driver compiles while the caller goes on, until CheckPrograms. A program the
// cache holds is taken from it instead, already linked.
void StartLink(Program& prog, const std::string& prelude, const char* vs, const char* fs,
               std::initializer_list<const char*> attributes, const char* name, ProgramCache* cache,
               size_t index) {
    prog.name = name;
#ifndef __EMSCRIPTEN__
    // A hit returns before any shader is created, leaving prog.vs as it was. It therefore has to
    // be zero on entry for CheckLink to treat the program as cached. A miss goes on to the
    // ordinary build with a new program id.
    if (cache) {
        prog.id = glCreateProgram();
        if (cache->Load(index, prog.id, name)) return;
        glDeleteProgram(prog.id);  // a refused binary may leave it in any state
    }
#else
    (void)cache;
    (void)index;
#endif
    // The prelude goes in front because the shader text after it depends on what it sets up for
    // the GLSL version in use.
    prog.vs = StartShader(GL_VERTEX_SHADER, prelude + vs);
    prog.fs = StartShader(GL_FRAGMENT_SHADER, prelude + fs);
    prog.id = glCreateProgram();
    glAttachShader(prog.id, prog.vs);
    glAttachShader(prog.id, prog.fs);
    GLuint location = 0;
    // A binding takes effect only at the next link, so these calls have to come before
    // glLinkProgram. For the lit program aPos gets location 0 and aNormal 1, and the vertex setup
    // has to use the same numbers.
    for (const char* attribute : attributes) glBindAttribLocation(prog.id, location++, attribute);
    glLinkProgram(prog.id);
}

// A failed link names the shader that did not compile, else the program's own log.
bool CheckLink(Program& prog, std::string& error) {
    if (!prog.vs) return true;  // from the cache, whose link status was asked
    GLint ok = 0;
    // Unlike the poll in ProgramsBuilt, this query waits for the link if it is still running.
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    // Starting from zeros keeps the log a valid empty string if the driver writes nothing into it.
    char log[2048] = {0};
    if (!ok) {
        // The vertex shader is looked at first and the search stops at the first failure, so when
        // both fail the message names the vertex shader.
        for (auto [shader, kind] : {std::pair{prog.vs, "vertex"}, std::pair{prog.fs, "fragment"}}) {
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (compiled) continue;
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string(prog.name) + " " + kind + " shader: " + log;
            break;
        }
        // A failed link with two compiled shaders gets its reason from the program log. A message
        // already in error is kept instead of being replaced by that log.
        if (error.empty()) {
            glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
            error = std::string(prog.name) + " program: " + log;
        }
    }
    // Deleting an attached shader only marks it, and GL frees it once no program holds it. The
    // linked program goes on working without the ids.
    glDeleteShader(prog.vs);
    glDeleteShader(prog.fs);
    prog.vs = prog.fs = 0;
    return ok;
}

}  // namespace

#ifndef __EMSCRIPTEN__
// Lists the prelude and then both texts of each program, in the order of the cache indices used in
// StartPrograms. These are views, not copies: the first borrows the caller's string, which has to
// outlive the result, while the others point at constants.
std::vector<std::string_view> ProgramSources(const std::string& prelude) {
    return {prelude, kLitVs, kLitFs, kDepthVs, kDepthFs, kColorVs, kColorFs, kTexVs, kTexFs, kUiVs, kUiFs};
}
#endif

// The number at the end of each StartLink call is the program's cache index. It stays the same
// whichever set is being started, so a start in two steps and a start in one use the same entries.
// Renumbering a program would make it ask for another one's entry.
void StartPrograms(const std::string& prelude, Program& lit, Program& depth, Program& color, Program& tex,
                   Program& ui, ProgramCache* cache, ProgramSet set) {
    // A set that is neither First nor Rest makes both flags true, so all five programs are started
    // in one call.
    const bool first = set != ProgramSet::Rest, rest = set != ProgramSet::First;
    if (rest)
        StartLink(lit, prelude, Source<kLitVs>(), Source<kLitFs>(), {"aPos", "aNormal"}, "lit", cache, 0);
    if (rest) StartLink(depth, prelude, Source<kDepthVs>(), Source<kDepthFs>(), {"aPos"}, "depth", cache, 1);
    if (rest)
        StartLink(color, prelude, Source<kColorVs>(), Source<kColorFs>(), {"aPos", "aColor"}, "color", cache,
                  2);
    if (first) StartLink(tex, prelude, Source<kTexVs>(), Source<kTexFs>(), {"aPos", "aUv"}, "text", cache, 3);
    if (rest)
        StartLink(ui, prelude, Source<kUiVs>(), Source<kUiFs>(),
                  {"aPosUv", "aColor", "aOutline", "aBox", "aShape"}, "ui", cache, 4);
}

// All five programs have to be started before this is asked, so after First alone it cannot give a
// useful answer. It also relies on the parallel shader compile extension: where that is not
// available the query is a GL error that leaves done at 0, and the answer stays false.
bool ProgramsBuilt(const Program& lit, const Program& depth, const Program& color, const Program& tex,
                   const Program& ui) {
    constexpr GLenum kCompletionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR
    for (const Program* p : {&lit, &depth, &color, &tex, &ui}) {
        GLint done = 0;
        glGetProgramiv(p->id, kCompletionStatus, &done);
        // One unfinished program settles the answer. True says only that the work is over, not
        // that it succeeded; CheckPrograms finds that out.
        if (!done) return false;
    }
    return true;
}

// Call it with the same set that was given to StartPrograms, since a program outside that set may
// not have been started. It can wait for the driver if ProgramsBuilt has not yet returned true.
bool CheckPrograms(Program& lit, Program& depth, Program& color, Program& tex, Program& ui,
                   std::string& error, ProgramSet set) {
    bool ok = true;
    // Every one is checked, so none keeps its shaders.
    for (Program* p : {&lit, &depth, &color, &tex, &ui}) {
        // The text program is recognised by its address, so the five arguments have to be separate
        // objects.
        const bool first = p == &tex;
        if ((set == ProgramSet::First && !first) || (set == ProgramSet::Rest && first)) continue;
        // A failure is remembered without ending the loop, so the remaining programs are still
        // checked and release their shaders too.
        if (!CheckLink(*p, error)) ok = false;
    }
    return ok;
}

}  // namespace sw::gl
