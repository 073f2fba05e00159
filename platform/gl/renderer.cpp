// The renderer's set-up and teardown (programs, meshes, the shadow target, the
// font atlas, images), the passes in draw order, and reading the pixels back.
// The passes themselves are in the files renderer_internal.h lists.
#include "platform/gl/renderer.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/print_line.h"
#include "engine/io/read_file.h"
#include "engine/ui/font_face.h"
#include "engine/ui/image_pixels.h"
#include "platform/gl/meshes.h"
#include "platform/gl/renderer_internal.h"

namespace sw::gl {

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
int Renderer::drawCalls() const {
    return impl_->drawCalls;
}
int Renderer::stillViewsDrawn() const {
    return impl_->stillDraws;
}
// Defaulted here rather than in renderer.h, where Impl is only declared: unique_ptr needs the full
// type to destroy it.
Renderer::~Renderer() = default;

void Renderer::SnapCamera() {
    framing_.Snap();
}

// Only sets a flag: impl_ stays, because ContextRestored takes the options from it.
void Renderer::ContextLost() {
    lost_ = true;
}

bool Renderer::ContextRestored(std::string& error) {
    // The old names died with the context: the old state is dropped, never deleted.
    // It lives until Init has installed the new font, which the UI's layout uses.
    auto old = std::exchange(impl_, std::make_unique<Impl>());
    // On failure lost_ stays true, so Render keeps drawing nothing. The camera's framing is a
    // member of Renderer, not of Impl, and carries over to the new context.
    if (!Init(old->options, error)) return false;
    lost_ = false;
    return true;
}

bool Renderer::Init(const RendererOptions& options, std::string& error) {
    Begin(options);
    return Finish(error);
}

// BeginShaders must run first: it stores the options and sets restPending, and the other two steps
// read both.
void Renderer::Begin(const RendererOptions& options) {
    BeginShaders(options);
    BeginMeshes();
    BeginTextures();
}

void Renderer::BeginShaders(const RendererOptions& options) {
    Impl& r = *impl_;
    r.options = options;
#ifdef __EMSCRIPTEN__
    // WebGL is always ES, and asking would wait for the GPU side to answer.
    const bool es = true;
#else
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString gives null on failure, which counts as desktop GL. A version such as "OpenGL ES
    // 3.2" selects the ES dialect.
    const bool es = version && std::strstr(version, "OpenGL ES");
#endif
    // GLSL ES has no default float precision in fragment shaders, so the prelude sets one, falling
    // back to mediump where highp is not supported there. Desktop GLSL 1.20 needs no such line.
    std::string prelude = es ? "#version 100\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp "
                               "float;\n#else\nprecision mediump float;\n#endif\n"
                             : "#version 120\n";
#ifdef __EMSCRIPTEN__
    StartPrograms(prelude, r.lit, r.depth, r.color, r.tex, r.ui, nullptr);
#else
    // From here restPending decides what is put off: BeginMeshes and BeginTextures skip the meshes
    // and the shadow target, and Finish checks the first set only.
    r.restPending = options.deferPrograms;
    const ProgramSet set = r.restPending ? ProgramSet::First : ProgramSet::All;
    // Opened for all the programs even when only the first set starts now, so the key is the same
    // for both kinds of start and FinishRest can load its programs from the same cache.
    r.programCache.Open(options.programCachePath, options.procAddress, ProgramSources(prelude),
                        kProgramCount);
    StartPrograms(prelude, r.lit, r.depth, r.color, r.tex, r.ui, &r.programCache, set);
    r.prelude = std::move(prelude);
#endif
    glFlush();
}

#ifndef __EMSCRIPTEN__
// Reached from Render, when a frame needs more than text, or from FinishPrograms, whichever is
// first. The flag is cleared before the work, so it runs once per Begin; a failure is kept in
// restError and not tried again.
void Renderer::Impl::FinishRest() {
    if (!restPending) return;
    restPending = false;
    StartPrograms(prelude, lit, depth, color, tex, ui, &programCache, ProgramSet::Rest);
    MakeMeshes();
    MakeShadowTarget();
    // The shadow target is checked only when the programs passed, since its message would replace
    // the failing program's log.
    if (CheckPrograms(lit, depth, color, tex, ui, restError, ProgramSet::Rest)) CheckShadowTarget(restError);
}

bool Renderer::FinishPrograms(std::string& error) {
    impl_->FinishRest();
    error = impl_->restError;
    return error.empty();
}
#endif

void Renderer::KeepPrograms() {
#ifndef __EMSCRIPTEN__
    Impl& r = *impl_;
    if (r.restPending || !r.restError.empty()) return;  // only whole sets are kept
    // A program's place in this list is its index in the file, so the order has to agree with the
    // one StartPrograms loads by.
    r.programCache.Save({r.lit.id, r.depth.id, r.color.id, r.tex.id, r.ui.id});
#endif
}

bool Renderer::ProgramsReady() const {
    const Impl& r = *impl_;
    // Without askProgramsReady the driver is not asked and the answer is true; Finish then does
    // whatever waiting is left.
    return !r.options.askProgramsReady || ProgramsBuilt(r.lit, r.depth, r.color, r.tex, r.ui);
}

// A deferred start makes the meshes and the shadow map with the programs that draw them.
void Renderer::BeginMeshes() {
    Impl& r = *impl_;
    if (!r.restPending) r.MakeMeshes();
    // Made on a deferred start too. These are names only; storage comes with the data, as in
    // Stream.
    glGenBuffers(1, &r.stream);
    glGenBuffers(1, &r.uiVertices);
    glGenBuffers(1, &r.uiIndices);
    glFlush();
}

void Renderer::Impl::MakeMeshes() {
    Impl& r = *this;
    for (int i = 0; i < kBuiltinMeshCount; ++i) {
        // Slot i must be what BuiltinMeshIndex gives for the same name, as Mesh() finds meshes
        // that way. The result is used directly, so each listed name needs mesh data.
        const MeshData* d = BuiltinMesh(kBuiltinMeshNames[i]);
        GpuMesh& g = r.meshes[i];
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d->vertices.size() * sizeof(float)),
                     d->vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d->indices.size() * sizeof(uint16_t)),
                     d->indices.data(), GL_STATIC_DRAW);
        g.count = static_cast<GLsizei>(d->indices.size());
        g.lo = d->boundsMin;
        g.hi = d->boundsMax;
    }
}

void Renderer::Impl::MakeShadowTarget() {
    Impl& r = *this;
    r.shadowSize = r.options.shadowMapSize;
    glGenTextures(1, &r.shadowTex);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, r.shadowSize, r.shadowSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Depth is packed across the four channels, so a texel must be read whole: linear filtering
    // would blend each channel separately and unpack to a false depth. The default minifying
    // filter also wants mipmaps, which this texture lacks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &r.shadowDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, r.shadowDepth);
    // GLES 2 requires the attachments of one framebuffer to have the same size, so this follows
    // shadowSize as the texture does.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, r.shadowSize, r.shadowSize);
    glGenFramebuffers(1, &r.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.shadowTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r.shadowDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Kept apart from MakeShadowTarget because the status query needs an answer from the driver, while
// the Begin steps only hand it work. `error` is written only on failure.
bool Renderer::Impl::CheckShadowTarget(std::string& error) const {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) error = "shadow framebuffer incomplete";
    return complete;
}

void Renderer::BeginTextures() {
    Impl& r = *impl_;
    const RendererOptions& options = r.options;
    if (!r.restPending) r.MakeShadowTarget();

    // A texture read as 1 in every channel leaves a colour multiplied by it unchanged. Sprite also
    // returns it for images that cannot be loaded.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r.whiteTex);
    glBindTexture(GL_TEXTURE_2D, r.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::string fontError;
    bool fontLoaded = false;
    if (r.options.fontRead.valid()) {
        // get() blocks until the reading thread is done. `read` refers into the future's shared
        // state, so the font and the error are copied out before fontRead is reset below.
        const FontRead& read = r.options.fontRead.get();
        fontLoaded = read.error.empty();
        fontError = read.error;
        if (fontLoaded) r.font = read.font;
        r.options.fontRead = {};  // a restored context reads the file again
    } else {
        fontLoaded = r.font.Load(options.fontPath, fontError);
    }
    if (fontLoaded) {
        // UI text is laid out in the engine: it measures with the glyphs baked here.
        FontFace::Install(r.font.Face());
        glGenTextures(1, &r.fontTex);
        glBindTexture(GL_TEXTURE_2D, r.fontTex);
        // Atlas rows are one byte a pixel. With GL's default alignment of 4, a 510 pixel wide
        // atlas would be read as if its rows were 512 bytes apart, slanting the glyphs.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, r.font.atlasWidth, r.font.atlasHeight, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, r.font.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        PrintLine(stderr, {"renderer: ", fontError, "; text is not drawn"});
        // A missing font does not fail the start: Finish never looks at it, and fontTex stays 0.
        r.fontFailed = true;
    }
    // Sent now, so the driver works on it while the caller does other things.
    glFlush();
}

bool Renderer::Finish(std::string& error) {
    Impl& r = *impl_;
    if (!CheckPrograms(r.lit, r.depth, r.color, r.tex, r.ui, error,
                       r.restPending ? ProgramSet::First : ProgramSet::All))
        return false;
    // On a deferred start the shadow framebuffer does not exist yet; FinishRest makes and checks
    // it.
    return r.restPending || r.CheckShadowTarget(error);
}

#ifndef __EMSCRIPTEN__
std::shared_future<FontRead> ReadFontMeanwhile(const std::string& path) {
    // launch::async forces a thread, where the default policy could put the work off until get().
    // The path is captured by value because the caller's string may be gone by then. share() makes
    // the result copyable, as RendererOptions is copied into Impl.
    return std::async(std::launch::async,
                      [path] {
                          FontRead read;
                          read.font.Load(path, read.error);
                          return read;
                      })
        .share();
}
#endif

GLuint Renderer::Impl::Sprite(const std::string& path) {
    auto it = sprites.find(path);
    // Failures are remembered too, so a bad image is read and reported once, then drawn white. A
    // hit binds nothing while a first load leaves its texture bound, so callers must bind the
    // returned name themselves.
    if (it != sprites.end()) return it->second.second ? it->second.first : whiteTex;
    std::string file = options.assetRoot + "/" + path + ".png";
    int w = 0, h = 0;
    std::string bytes, error;
    std::vector<uint8_t> px;
    if (!ReadFile(file, bytes)) error = "cannot read the file";
    // DecodeImage is skipped when the read failed, which keeps the read's own message.
    if (!error.empty() || !DecodeImage(bytes, px, w, h, error)) {
        PrintLine(stderr, {"renderer: sprite ", file, ": ", error});
        sprites[path] = {0, false};
        return whiteTex;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GLES 2 can sample sizes that are not powers of two only with clamped edges and no mipmaps,
    // and images may be of any size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    sprites[path] = {t, true};
    return t;
}

GLuint Renderer::Impl::ImageTexture(const std::string& file) {
    const std::string ext = ".png";
    // Sprite adds ".png" itself, so it is cut here: "Sprites/Coin.png" has 16 characters, the last
    // 4 match, and the first 12 give "Sprites/Coin", sharing that cache entry. A bare ".png" is
    // passed on whole, and the match is case-sensitive.
    if (file.size() > ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0)
        return Sprite(file.substr(0, file.size() - ext.size()));
    return Sprite(file);
}

// Render places the camera, then runs one function per pass in draw order.
void Renderer::Render(const FrameData& frame, int width, int height, float dt) {
    if (lost_) return;
    Impl& r = *impl_;
#ifndef __EMSCRIPTEN__
    // Built before any pass, so the frame that first needs these programs is drawn with them, at
    // the cost of waiting here.
    if (r.restPending && Impl::NeedsRest(frame)) {
        r.FinishRest();
        if (!r.restError.empty()) PrintLine(stderr, {"renderer: ", r.restError});
    }
#endif
    // A minimised window can report 0 by 0; the camera is then placed for 1 by 1.
    const FrameView v = PlaceCamera(frame, std::max(width, 1), std::max(height, 1), dt);
    r.drawCalls = 0;
    // Batch members and the transparent list are pointers to the frame's meshes, so they hold only
    // while `frame` lives and are gathered anew each time.
    r.GroupBatches(v, frame);
    r.PrepareStillViews(v, frame);
    // Without the rest of the programs there is nothing these would draw.
    if (!r.restPending) r.ShadowPass(v, frame);
    r.BackgroundPass(v, frame);
    if (!r.restPending) {
        r.OpaquePass(v, frame);
        r.ConfettiPass(v, frame);
        r.TrailPass(v, frame.trails);
    }
    // Needs no restPending test: while that is still true, NeedsRest has found the frame without
    // meshes, UI commands, views, trails or particles.
    r.TransparentPass(v);
    r.WorldTextPass(v, frame);
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so leaving it off would keep a later depth clear from working.
    glDepthMask(GL_TRUE);
    r.UIWithViews(v, frame);
    // Blending left on would mix the packed depth that the next frame's shadow pass writes.
    glDisable(GL_BLEND);
}

// Reads the framebuffer bound now and waits for its drawing to end, so call it after Render and
// before the buffers are swapped.
std::vector<uint8_t> Renderer::ReadPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(width * 4);
    // GL returns the bottom row first. For a height of 3, output rows 0, 1 and 2 come from rows 2,
    // 1 and 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * row], &px[static_cast<size_t>(height - 1 - y) * row],
                    row);
    return flipped;
}

}  // namespace sw::gl
