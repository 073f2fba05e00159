// The built-in meshes, generated on the CPU: positions and normals, indexed.
// Sizes follow the usual editor primitives, centred on the origin:
//   cube      1 x 1 x 1, softly rounded edges
//   tile      a rounded slab 0.94 x 0.2 x 0.94 (the 0.06 gap makes a board read as tiles)
//   sphere    diameter 1
//   quad      1 x 1 in the XY plane, facing -z
//   capsule   diameter 1, height 2, along y
//   cylinder  diameter 1, height 2, along y
//   cone      base diameter 1 at y = -0.5, tip at y = 0.5
//   star      five points, outer diameter 1 in the XY plane, 0.2 thick
#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace sw::gl {

struct MeshData {
    std::vector<float> vertices;    // x, y, z, nx, ny, nz per vertex
    std::vector<uint16_t> indices;  // triangles
    Vec3 boundsMin, boundsMax;
    size_t VertexCount() const { return vertices.size() / 6; }
};

// Their names, by index: a renderer keeps its copies in an array of this order.
inline constexpr std::string_view kBuiltinMeshNames[] = {"cube",    "tile",     "sphere", "quad",
                                                         "capsule", "cylinder", "cone",   "star"};
constexpr int kBuiltinMeshCount = static_cast<int>(std::size(kBuiltinMeshNames));
// -1 names an unknown mesh.
int BuiltinMeshIndex(std::string_view name);
// Null names an unknown mesh; the caller logs it once.
const MeshData* BuiltinMesh(std::string_view name);

MeshData RoundedBox(Vec3 size, float radius, int segments);

}  // namespace sw::gl
