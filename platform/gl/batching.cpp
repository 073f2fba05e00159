// Static batches: opaque meshes that share a mesh, a colour and a shading are
// placed in the world once and drawn as one call until one of them moves.
#include "platform/gl/meshes.h"
#include "platform/gl/renderer_internal.h"

namespace sw::gl {

// Sorts this frame's meshes into the transparent list and the opaque batches,
// rebuilding a batch whose members moved, came or went.
void Renderer::Impl::GroupBatches(const FrameView& v, const FrameData& frame) {
    // The batches outlive the frame and keep their GPU buffers; only their member lists start
    // over. Members and `transparent` hold pointers into `frame.meshes`, so they are good only
    // while that frame's data stands.
    transparent.clear();
    for (Batch& b : batches) b.members.clear();
    for (const MeshDraw& m : frame.meshes) {
        if (m.color.a < 0.999f) {
            transparent.push_back(&m);
            continue;
        }
        const float mode = ShaderMode(m.shader);
        Batch* into = nullptr;
        // Colours are compared exactly, so two that differ by a hair get a batch each.
        for (Batch& b : batches)
            if (b.mode == mode && b.castShadows == m.castShadows && b.color.r == m.color.r &&
                b.color.g == m.color.g && b.color.b == m.color.b && b.color.a == m.color.a &&
                b.mesh == m.mesh) {
                into = &b;
                break;
            }
        if (!into) {
            into = &batches.emplace_back();
            into->mesh = m.mesh;
            into->color = m.color;
            into->mode = mode;
            into->castShadows = m.castShadows;
        }
        into->members.push_back(&m);
    }
    // Groups gone from the frame give their buffers back.
    size_t kept = 0;
    for (size_t i = 0; i < batches.size(); ++i) {
        if (batches[i].members.empty()) {
            FreeBatch(batches[i]);
            continue;
        }
        // Live batches slide down over the freed ones and keep their order: of A, an empty one and
        // C, C moves into slot 1 and the last slot is popped. The test avoids moving a batch onto
        // itself.
        if (kept != i) batches[kept] = std::move(batches[i]);
        ++kept;
    }
    while (batches.size() > kept) batches.pop_back();
    for (Batch& b : batches) {
        // A lone mesh gains nothing from merging, so no buffers are built for it.
        if (b.members.size() < 2) continue;
        b.models.clear();
        for (const MeshDraw* m : b.members) b.models.push_back(v.ModelOf(*m));
        // Matrices are compared one by one in frame order, so the same meshes arriving in another
        // order also cause a rebuild.
        bool unchanged = b.builtFrom.size() == b.models.size();
        for (size_t i = 0; unchanged && i < b.models.size(); ++i)
            unchanged = b.builtFrom[i].m == b.models[i].m;
        if (!unchanged) BuildBatch(b);
    }
}

void Renderer::Impl::BuildBatch(Batch& b) {
    FreeBatch(b);
    b.builtFrom.clear();
    // Recorded before the early return below, so a mesh name without data is not tried again until
    // a member changes.
    b.builtFrom = b.models;
    const MeshData* d = BuiltinMesh(b.mesh);
    if (!d || d->VertexCount() == 0) return;
    const size_t nv = d->VertexCount();
    // 16-bit indices (all WebGL 1 has): a chunk holds as many copies as fit.
    const size_t perChunk = std::max<size_t>(1, 65535 / nv);
    // With 24 vertices to a mesh, 65535 / 24 gives 2730 copies a chunk, whose highest index is
    // 65519.
    for (size_t first = 0; first < b.members.size(); first += perChunk) {
        const size_t last = std::min(b.members.size(), first + perChunk);
        batchVertices.clear();
        batchIndices.clear();
        for (size_t k = first; k < last; ++k) {
            const M4& model = b.models[k];
            const auto n = model.NormalMatrix();
            // Counted from the chunk's first copy, so indices start at 0 again in each chunk: its
            // third copy of a 24-vertex mesh starts at 48.
            const auto base = static_cast<uint16_t>((k - first) * nv);
            for (size_t i = 0; i < nv; ++i) {
                const float* v = &d->vertices[i * 6];
                const Vec3 p = model.Point({v[0], v[1], v[2]});
                // Six floats a vertex, position then normal, both already in world space. `n` is
                // stored column by column, hence the steps of three.
                batchVertices.insert(
                    batchVertices.end(),
                    {p.x, p.y, p.z, n[0] * v[3] + n[3] * v[4] + n[6] * v[5],
                     n[1] * v[3] + n[4] * v[4] + n[7] * v[5], n[2] * v[3] + n[5] * v[4] + n[8] * v[5]});
            }
            for (uint16_t i : d->indices) batchIndices.push_back(static_cast<uint16_t>(base + i));
        }
        BatchChunk c;
        glGenBuffers(1, &c.vbo);
        glGenBuffers(1, &c.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(float)),
                     batchVertices.data(), GL_DYNAMIC_DRAW);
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
    // Forgetting the matrices along with the buffers makes the next comparison fail, so a batch of
    // two or more is built again.
    b.builtFrom.clear();
}

}  // namespace sw::gl
