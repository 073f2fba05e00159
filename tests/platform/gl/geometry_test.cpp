// The renderer's CPU side: built-in meshes, camera framing, font layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/gl/font.h"
#include "platform/gl/framing.h"
#include "platform/gl/meshes.h"
#include "platform/gl/renderer.h"

namespace sw::gl {
namespace {

TEST(BuiltinMeshes, AreWellFormedAndOfTheirDocumentedSize) {
    struct Case {
        const char* name;
        Vec3 size;
    };
    const Case cases[] = {{"cube", {1, 1, 1}}, {"tile", {0.94f, 0.2f, 0.94f}}, {"sphere", {1, 1, 1}},
                          {"quad", {1, 1, 0}}, {"capsule", {1, 2, 1}},         {"cylinder", {1, 2, 1}},
                          {"cone", {1, 1, 1}}, {"star", {0.95f, 0.9f, 0.2f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData* m = BuiltinMesh(c.name);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->indices.empty());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        for (uint16_t i : m->indices) ASSERT_LT(i, m->VertexCount());
        for (size_t v = 0; v < m->vertices.size(); v += 6) {
            Vec3 n{m->vertices[v + 3], m->vertices[v + 4], m->vertices[v + 5]};
            ASSERT_NEAR(n.Magnitude(), 1.0f, 1e-3f);
        }
        Vec3 size = m->boundsMax - m->boundsMin;
        EXPECT_NEAR(size.x, c.size.x, 0.03f);
        EXPECT_NEAR(size.y, c.size.y, 0.03f);
        EXPECT_NEAR(size.z, c.size.z, 0.03f);
        // Centred on the origin.
        Vec3 mid = (m->boundsMax + m->boundsMin) * 0.5f;
        EXPECT_NEAR(mid.x, 0, 0.03f);
        EXPECT_NEAR(mid.z, 0, 0.03f);
    }
    EXPECT_EQ(BuiltinMesh("teapot"), nullptr);
}

TEST(BuiltinMeshes, RoundedBoxNormalsPointOutwards) {
    MeshData m = RoundedBox({2, 0.5f, 1}, 0.1f, 3);
    for (size_t v = 0; v < m.vertices.size(); v += 6) {
        Vec3 p{m.vertices[v], m.vertices[v + 1], m.vertices[v + 2]};
        Vec3 n{m.vertices[v + 3], m.vertices[v + 4], m.vertices[v + 5]};
        ASSERT_GT(Vec3::Dot(p, n), 0.0f);
    }
}

// Every corner of the bounds lands inside the view less the margin, and the fit is tight on one axis.
TEST(FitCamera, FramesTheBoundsInsideTheMargin) {
    struct Case {
        Vec3 lo, hi;
        float aspect;
    };
    const Case cases[] = {
        {{-0.5f, -0.2f, -0.5f}, {6.5f, 0.8f, 8.5f}, 9.0f / 16},   // a portrait board
        {{-0.5f, -0.2f, -0.5f}, {12.5f, 0.5f, 3.5f}, 9.0f / 16},  // a wide board on a phone
        {{0, 0, 0}, {1, 3, 1}, 9.0f / 16},                        // a tall column
        {{-4, 0, -4}, {4, 1, 4}, 16.0f / 9},                      // landscape window
    };
    const float fov = 40, pitch = 57, margin = 0.06f;
    for (const Case& c : cases) {
        CameraFit fit = FitCamera(c.lo, c.hi, c.aspect, fov, pitch, margin);
        M4 vp =
            M4::Perspective(fov, c.aspect, fit.nearZ, fit.farZ) * M4::LookAt(fit.eye, fit.target, {0, 1, 0});
        float maxX = 0, maxY = 0;
        for (int i = 0; i < 8; ++i) {
            Vec3 p{(i & 1) ? c.hi.x : c.lo.x, (i & 2) ? c.hi.y : c.lo.y, (i & 4) ? c.hi.z : c.lo.z};
            Vec3 ndc;
            ASSERT_GT(vp.Project(p, ndc), 0.0f);
            EXPECT_LE(std::fabs(ndc.x), 1 - 2 * margin + 0.02f);
            EXPECT_LE(std::fabs(ndc.y), 1 - 2 * margin + 0.02f);
            EXPECT_GT(ndc.z, -1.0f);
            EXPECT_LT(ndc.z, 1.0f);
            maxX = std::max(maxX, std::fabs(ndc.x));
            maxY = std::max(maxY, std::fabs(ndc.y));
        }
        EXPECT_GT(std::max(maxX, maxY), 1 - 2 * margin - 0.05f);
        // Viewed from the near side (board y = world +z points away), looking down.
        EXPECT_LT(fit.eye.z, fit.target.z);
        EXPECT_GT(fit.eye.y, fit.target.y);
    }
}

TEST(FitCamera, BoardXAxisRunsLeftToRightOnScreen) {
    CameraFit fit = FitCamera({0, 0, 0}, {4, 0.2f, 4}, 0.5625f, 40, 57, 0.05f);
    M4 vp = M4::Perspective(40, 0.5625f, fit.nearZ, fit.farZ) * M4::LookAt(fit.eye, fit.target, {0, 1, 0});
    Vec3 a, b, far;
    vp.Project({0, 0, 2}, a);
    vp.Project({4, 0, 2}, b);
    vp.Project({2, 0, 4}, far);
    EXPECT_LT(a.x, b.x);
    EXPECT_GT(far.y, (a.y + b.y) * 0.5f);  // the far row is higher on screen
}

TEST(Font, LayoutGrowsWithTextAndMissingFileIsNamed) {
    Font missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/nonexistent/Font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos);

    const char* path = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    if (!std::ifstream(path)) GTEST_SKIP() << "Comfortaa is not installed";
    Font f;
    ASSERT_TRUE(f.Load(path, error)) << error;
    std::vector<GlyphQuad> one, two;
    float w1 = f.Layout("1", one), w2 = f.Layout("12", two);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(f.Layout(" ", one), f.Measure(" "));
    // Capitals are one layout unit tall (within the distance-field padding).
    std::vector<GlyphQuad> h;
    f.Layout("H", h);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NEAR((h[0].y1 - h[0].y0) - 2 * f.sdfSpread, 1.0f, 0.1f);
}

// The baked atlas file gives back the same layout and pixels, as the desktop
// and the web bake it (the web's keeps far distances coarse), and a damaged file
// is refused with its name rather than read as a font.
TEST(Font, BakedAtlasRoundTripsAndDamageIsNamed) {
    const char* path = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    if (!std::ifstream(path)) GTEST_SKIP() << "Comfortaa is not installed";
    std::vector<unsigned char> bytes;
    for (const BakeOptions& options : {BakeOptions{}, BakeOptions{24, "AVWo1,234 Level!", 4}}) {
        Font baked;
        std::string error;
        ASSERT_TRUE(baked.Load(path, error, options)) << error;
        bytes = baked.Serialize();
        Font read;
        ASSERT_TRUE(read.Deserialize(bytes, "atlas.sdf", error)) << error;
        EXPECT_EQ(read.pixels, baked.pixels) << options.emPixels;
        EXPECT_EQ(read.sdfSpread, baked.sdfSpread);
        std::vector<GlyphQuad> a, b;
        EXPECT_EQ(read.Layout("AV Wo 1,234", a), baked.Layout("AV Wo 1,234", b));  // kerning pairs included
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x0, b[i].x0);
            EXPECT_EQ(a[i].u1, b[i].u1);
        }
    }

    struct Damage {
        const char* what;
        std::vector<unsigned char> data;
        const char* message;
    };
    std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
    std::vector<unsigned char> header(bytes.begin(), bytes.begin() + 20);
    std::vector<unsigned char> huge = bytes;
    huge[8] = huge[9] = huge[10] = 0xFF;
    huge[11] = 0x7F;
    // The runs' three counts follow the kerning pairs.
    const size_t runs = 8 + 20 + 95 * 10 + 2 + 4 * size_t(bytes[978] | bytes[979] << 8);
    auto count = [&](std::vector<unsigned char> d, size_t run, uint32_t by) {
        uint32_t n = 0;
        std::memcpy(&n, d.data() + runs + 4 * run, 4);
        n += by;
        std::memcpy(d.data() + runs + 4 * run, &n, 4);
        return d;
    };
    const std::vector<unsigned char> overfull = count(bytes, 2, 0x7FFFFFFFu);
    for (const Damage& d :
         {Damage{"one pixel short", cut, "wrong number of pixels"},
          Damage{"header only", header, "cut short"}, Damage{"impossible width", huge, "impossible size"},
          Damage{"a run past the pixels", overfull, "runs hold more pixels"},
          Damage{"a pixel moved between runs", count(count(bytes, 0, 1), 1, ~0u), "runs do not match"}}) {
        Font f;
        std::string e;
        EXPECT_FALSE(f.Deserialize(d.data, "atlas.sdf", e)) << d.what;
        EXPECT_FALSE(f.loaded()) << d.what;
        EXPECT_NE(e.find("atlas.sdf"), std::string::npos) << d.what << ": " << e;
        EXPECT_NE(e.find(d.message), std::string::npos) << d.what << ": " << e;
    }
}

// The web's atlas: a smaller em inks only the listed characters; the rest keep
// their advance, so a line measures alike and only their ink is missing, and
// the distance ramp keeps its width so outlines look the same.
TEST(Font, SmallerSubsetAtlasKeepsLayout) {
    const char* path = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "Comfortaa is not installed";
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    Font full, small;
    std::string error;
    ASSERT_TRUE(full.Bake(ttf, path, error)) << error;
    ASSERT_TRUE(small.Bake(ttf, path, error, {32, "Lev1"})) << error;
    EXPECT_LT(small.pixels.size() * 2, full.pixels.size());
    EXPECT_NEAR(small.sdfSpread, full.sdfSpread, 0.25f * full.sdfSpread);
    std::vector<GlyphQuad> quads;
    EXPECT_NEAR(small.Layout("Level 1$", quads), full.Measure("Level 1$"), 0.05f);
    EXPECT_EQ(quads.size(), 5u);  // L e v e 1: the 'l' and the '$' have no ink
}

// The baker reads the font through stb_truetype, which trusts every length and
// offset: a damaged file is refused with the file and the table named, never read.
TEST(Font, ADamagedFontIsRefusedWithItsTableNamed) {
    const char* path = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "Comfortaa is not installed";
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    // Where a table starts, from the file's own directory.
    auto table = [&](const char* tag) {
        auto u32 = [&](size_t at) {
            return size_t{ttf[at]} << 24 | size_t{ttf[at + 1]} << 16 | size_t{ttf[at + 2]} << 8 | ttf[at + 3];
        };
        for (size_t i = 0, n = size_t{ttf[4]} << 8 | ttf[5]; i < n; ++i)
            if (std::equal(tag, tag + 4, ttf.begin() + 12 + 16 * i)) return u32(12 + 16 * i + 8);
        return size_t{0};
    };
    const struct {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* error;
    } cases[] = {
        {"cut short", [](std::vector<unsigned char>& f) { f.resize(65536); },
         "runs past the end of the file"},
        {"no horizontal metrics",
         [&](std::vector<unsigned char>& f) { f[table("hhea") + 34] = f[table("hhea") + 35] = 0; },
         "table \"hhea\" names no horizontal metrics"},
        {"more glyphs than it holds",
         [&](std::vector<unsigned char>& f) { f[table("maxp") + 4] = f[table("maxp") + 5] = 0xff; },
         "table \"hmtx\" is shorter than"},
        {"no TrueType outlines",
         [](std::vector<unsigned char>& f) {
             for (size_t i = 0, n = size_t{f[4]} << 8 | f[5]; i < n; ++i)
                 if (std::equal(f.begin() + 12 + 16 * i, f.begin() + 16 + 16 * i, "glyf"))
                     f[15 + 16 * i] = 'x';
         },
         "table \"glyf\" is missing"},
        {"the directory cut", [](std::vector<unsigned char>& f) { f.resize(40); },
         "the table directory runs past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> damaged = ttf;
        c.damage(damaged);
        Font font;
        std::string error;
        EXPECT_FALSE(font.Bake(damaged, path, error));
        EXPECT_EQ(error.rfind("font " + std::string(path) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace sw::gl
