// Built-in mesh generation. Everything is made once, on first use.
#include "platform/gl/meshes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sw::gl {
namespace {

// Builds the primitive meshes as vertices of six floats (position, then normal) and 16-bit
// triangle indices. Geometry is collected in a Builder, whose Finish measures the bounds and hands
// the data over. Sphere, Cylinder and Cone only describe a profile, which Lathe turns around the y
// axis, and RoundedBox makes both the cube and the tile. BuiltinMesh is the way in by name: the
// first known name builds the whole set into a static array, and later calls return pointers into
// it.
constexpr float kPi = 3.14159265358979f;

struct Builder {
    MeshData d;
    uint16_t Add(Vec3 p, Vec3 n) {
        d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        // With two vertices stored the size is 12, so the second one gets index 12 / 6 - 1 = 1.
        // Indices are 16 bits wide, so a mesh must stay within 65536 vertices.
        return static_cast<uint16_t>(d.vertices.size() / 6 - 1);
    }
    void Tri(uint16_t a, uint16_t b, uint16_t c) { d.indices.insert(d.indices.end(), {a, b, c}); }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t e) {
        Tri(a, b, c);
        Tri(a, c, e);
    }
    MeshData Finish() {
        // The box starts inside out so that the first vertex replaces both ends; a builder without
        // vertices would return these values as its bounds.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (size_t i = 0; i < d.vertices.size(); i += 6) {
            lo = {std::min(lo.x, d.vertices[i]), std::min(lo.y, d.vertices[i + 1]),
                  std::min(lo.z, d.vertices[i + 2])};
            hi = {std::max(hi.x, d.vertices[i]), std::max(hi.y, d.vertices[i + 1]),
                  std::max(hi.z, d.vertices[i + 2])};
        }
        d.boundsMin = lo;
        d.boundsMax = hi;
        return std::move(d);
    }
};

Vec3 Norm(Vec3 v) {
    float l = v.Magnitude();
    return l > 1e-9f ? v * (1.0f / l) : Vec3{0, 1, 0};
}

// A surface of revolution around y: profile points (radius, height) with their 2D normals.
MeshData Lathe(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int slices) {
    Builder b;
    int rows = static_cast<int>(profile.size());
    for (int i = 0; i < rows; ++i)
        for (int s = 0; s <= slices; ++s) {
            // The last column, s == slices, repeats the first after a full turn, so the quads
            // below need no wrap-around: 32 slices store 33 columns.
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            float c = std::cos(a), sn = std::sin(a);
            b.Add({profile[i].x * c, profile[i].y, profile[i].x * sn},
                  Norm({normals[i].x * c, normals[i].y, normals[i].x * sn}));
        }
    for (int i = 0; i + 1 < rows; ++i)
        for (int s = 0; s < slices; ++s) {
            auto at = [&](int r, int k) { return static_cast<uint16_t>(r * (slices + 1) + k); };
            b.Quad(at(i, s), at(i + 1, s), at(i + 1, s + 1), at(i, s + 1));
        }
    return b.Finish();
}

MeshData Sphere(float radius, float stretch, int slices, int stacks) {
    // stretch > 0 splits the sphere at its equator into a capsule of that extra half-height.
    std::vector<Vec2> prof, nrm;
    for (int i = 0; i <= stacks; ++i) {
        float t = kPi * static_cast<float>(i) / static_cast<float>(stacks);  // 0 = bottom
        float y = -std::cos(t), r = std::sin(t);
        float off = stretch > 0 ? (i <= stacks / 2 ? -stretch : stretch) : 0;
        // The equator gets two rings with the same normal, one at -stretch and one at +stretch,
        // and the quads between them are the straight wall. For the capsule, radius 0.5 and
        // stretch 0.5 make y run from -1 to 1. The stack count must be even, or stacks / 2 does
        // not fall on the equator.
        if (stretch > 0 && i == stacks / 2) {
            prof.push_back({r * radius, -stretch});
            nrm.push_back({r, y});
            off = stretch;
        }
        prof.push_back({r * radius, y * radius + off});
        nrm.push_back({r, y});
    }
    return Lathe(prof, nrm, slices);
}

MeshData Cylinder() {
    // Each rim appears twice, once with the cap's normal and once with the wall's, which keeps the
    // edge sharp; the quads between the twin rows have no area.
    std::vector<Vec2> prof = {{0, -1}, {0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {0.5f, 1}, {0, 1}};
    std::vector<Vec2> nrm = {{0, -1}, {0, -1}, {1, 0}, {1, 0}, {0, 1}, {0, 1}};
    return Lathe(prof, nrm, 32);
}

MeshData Cone() {
    float slope = 0.5f / std::sqrt(1.25f);  // normal of the side, (h, r) / len
    std::vector<Vec2> prof = {{0, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.5f}, {0.0001f, 0.5f}};
    std::vector<Vec2> nrm = {
        {0, -1}, {0, -1}, {1.0f / std::sqrt(1.25f), slope}, {1.0f / std::sqrt(1.25f), slope}};
    return Lathe(prof, nrm, 32);
}

MeshData QuadMesh() {
    Builder b;
    Vec3 n{0, 0, -1};
    // The arguments may be evaluated in any order, but each Add returns the index of its own
    // vertex, so the corners keep their places.
    b.Quad(b.Add({-0.5f, -0.5f, 0}, n), b.Add({-0.5f, 0.5f, 0}, n), b.Add({0.5f, 0.5f, 0}, n),
           b.Add({0.5f, -0.5f, 0}, n));
    return b.Finish();
}

MeshData Star() {
    Builder b;
    const int points = 5;
    const float outer = 0.5f, inner = 0.22f, half = 0.1f;
    std::vector<Vec3> ring;
    for (int i = 0; i < points * 2; ++i) {
        float a = kPi / 2 + kPi * static_cast<float>(i) / points;
        float r = (i % 2 == 0) ? outer : inner;
        ring.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    // Front and back faces: a fan around the centre, bevelled towards it so the star catches light.
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? -half : half;
        Vec3 n{0, 0, side == 0 ? -1.0f : 1.0f};
        uint16_t c = b.Add({0, 0, z}, n);
        std::vector<uint16_t> idx;
        for (auto& p : ring)
            idx.push_back(b.Add({p.x, p.y, z * 0.35f}, Norm(Vec3{p.x * 0.6f, p.y * 0.6f, n.z})));
        for (size_t i = 0; i < idx.size(); ++i) {
            uint16_t a = idx[i], e = idx[(i + 1) % idx.size()];
            if (side == 0)
                b.Tri(c, a, e);
            else
                b.Tri(c, e, a);
        }
    }
    // Rim.
    for (size_t i = 0; i < ring.size(); ++i) {
        Vec3 p = ring[i], q = ring[(i + 1) % ring.size()];
        // The ring runs counter-clockwise seen from +z, so this cross product points away from the
        // centre. Each rim quad has its own four vertices, which gives it one flat normal.
        Vec3 n = Norm(Vec3::Cross(q - p, {0, 0, 1}));
        b.Quad(b.Add({p.x, p.y, -half * 0.35f}, n), b.Add({q.x, q.y, -half * 0.35f}, n),
               b.Add({q.x, q.y, half * 0.35f}, n), b.Add({p.x, p.y, half * 0.35f}, n));
    }
    return b.Finish();
}

}  // namespace

MeshData RoundedBox(Vec3 size, float radius, int segments) {
    Vec3 h = size * 0.5f;
    // Limiting the radius to the smallest half size keeps inner from going negative, which the
    // clamps below need for their lower bound to stay under the upper one.
    radius = std::min({radius, h.x, h.y, h.z});
    Vec3 inner{h.x - radius, h.y - radius, h.z - radius};
    // Grid coordinates along one axis: dense in the rounded bands, one span across the flat middle.
    auto coords = [&](float half, float in) {
        std::vector<float> v;
        for (int i = 0; i <= segments; ++i)
            v.push_back(-in - (half - in) *
                                  std::cos(kPi / 2 * static_cast<float>(i) / static_cast<float>(segments)));
        for (int i = 0; i <= segments; ++i)
            v.push_back(in + (half - in) *
                                 std::sin(kPi / 2 * static_cast<float>(i) / static_cast<float>(segments)));
        // When the radius takes up the whole half size, in is 0 and both bands contain the middle
        // value; dropping the twin avoids a strip of no width.
        v.erase(std::unique(v.begin(), v.end(), [](float a, float b) { return std::fabs(a - b) < 1e-6f; }),
                v.end());
        return v;
    };
    std::vector<float> cx = coords(h.x, inner.x), cy = coords(h.y, inner.y), cz = coords(h.z, inner.z);
    Builder b;
    // Each face: axis k fixed at +-h[k]; (u, v) span the other two, ordered so triangles face outwards.
    struct Face {
        int k, u, v;
        float sign;
    };
    // In each row u cross v points along sign times axis k. The first row, for example, is y cross
    // z = +x.
    const Face faces[] = {{0, 1, 2, 1},  {0, 2, 1, -1}, {1, 2, 0, 1},
                          {1, 0, 2, -1}, {2, 0, 1, 1},  {2, 1, 0, -1}};
    auto comp = [](Vec3& p, int i) -> float& { return i == 0 ? p.x : (i == 1 ? p.y : p.z); };
    const std::vector<float>* grid[3] = {&cx, &cy, &cz};
    for (const Face& f : faces) {
        const auto& gu = *grid[f.u];
        const auto& gv = *grid[f.v];
        uint16_t base = static_cast<uint16_t>(b.d.vertices.size() / 6);
        for (float v : gv)
            for (float u : gu) {
                Vec3 p{};
                Vec3 hh = h;
                comp(p, f.k) = f.sign * comp(hh, f.k);
                comp(p, f.u) = u;
                comp(p, f.v) = v;
                // The point on the sharp box is pulled in: c is the nearest point of the inner
                // box, and the vertex lies radius away from it along n. At the cube's corner p is
                // 0.5 on each axis, c is 0.42, n is about 0.577, and the vertex lands at about
                // 0.466. Neighbouring faces compute the same position and normal along their
                // shared edge, so no seam shows.
                Vec3 c{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                       std::clamp(p.z, -inner.z, inner.z)};
                Vec3 n = Norm(p - c);
                b.Add(c + n * radius, n);
            }
        int nu = static_cast<int>(gu.size());
        for (int j = 0; j + 1 < static_cast<int>(gv.size()); ++j)
            for (int i = 0; i + 1 < nu; ++i) {
                auto at = [&](int ii, int jj) { return static_cast<uint16_t>(base + jj * nu + ii); };
                b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }
    return b.Finish();
}

int BuiltinMeshIndex(std::string_view name) {
    for (int i = 0; i < kBuiltinMeshCount; ++i)
        if (kBuiltinMeshNames[i] == name) return i;
    return -1;
}

const MeshData* BuiltinMesh(std::string_view name) {
    const int i = BuiltinMeshIndex(name);
    if (i < 0) return nullptr;
    // In kBuiltinMeshNames' order.
    static const MeshData meshes[] = {RoundedBox({1, 1, 1}, 0.08f, 2),
                                      RoundedBox({0.94f, 0.2f, 0.94f}, 0.07f, 2),
                                      Sphere(0.5f, 0, 24, 12),
                                      QuadMesh(),
                                      Sphere(0.5f, 0.5f, 24, 12),
                                      Cylinder(),
                                      Cone(),
                                      Star()};
    // This catches a missing or extra entry but not a swapped one, which would hand out the wrong
    // mesh for a name.
    static_assert(std::size(meshes) == kBuiltinMeshCount);
    return &meshes[i];
}

}  // namespace sw::gl
