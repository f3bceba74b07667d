/*
 * Keeps GPU copies of meshes and draws instanced batches from them. drawMesh() calls upload(),
 * which compares versions to decide what to send, then points the instance attributes at its
 * range; evict() frees copies that have gone out of use. Pulled batches take another path:
 * preparePulled() packs their vertices into one shared float texture through writePulled() and
 * hands each instance its slot there. Both paths remember meshes by id, so unchanged data is
 * normally not sent again.
 */
#include <algorithm>
#include <cstddef>

#include "engine/render/Mesh.h"
#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

// Releases the GL objects only. The entry in the map still holds their dead names, so the caller
// has to erase it, as evict() does.
void Impl::freeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
}

GpuMesh& Impl::upload(const Mesh& mesh) {
    GpuMesh& g = meshes[mesh.id()];
    // Stamped before the early return, so a mesh that never changes but is still drawn does not
    // age towards eviction.
    g.lastUsed = frameNo;
    if (g.vao && g.version == mesh.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // A vertex is eight floats: position at 0, normal at 3, uv at 6. The loop that fills the
        // staging data below must keep this order.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // Attributes 3 to 9 advance once per instance. Their pointers depend on the range drawn,
        // so drawMesh() sets them.
        for (GLuint i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(3 + i);
            glVertexAttribDivisor(3 + i, 1);
        }
        // The vertex array records its element buffer, so this must happen while it is bound;
        // draws then need only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    // A deformed mesh keeps its buffers: only the vertex data is rewritten, from reused storage.
    const bool sameShape = g.topology == mesh.topologyVersion();
    std::vector<float>& data = staging;
    data.clear();
    data.reserve(mesh.vertexCount() * 8);
    for (size_t i = 0; i < mesh.vertexCount(); ++i) {
        const Vec3& p = mesh.vertices()[i];
        const Vec3& n = mesh.normals()[i];
        const Vec2& t = mesh.uvs()[i];
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (sameShape) {
        // This cannot grow the buffer: it relies on an equal topology version meaning an unchanged
        // vertex count.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(uint32_t)),
                     mesh.indices().data(), GL_STATIC_DRAW);
        g.indexCount = static_cast<GLsizei>(mesh.indices().size());
        g.topology = mesh.topologyVersion();
    }
    g.version = mesh.version();
    return g;
}

// Uploads the vertices of the frame's pulled batches where they changed and returns the
// instances to draw with each one's slot in params.z; nullptr when no batch is pulled or the
// driver's texture cannot hold them (those batches then draw mesh by mesh).
const std::vector<InstanceData>* Impl::preparePulled(const FrameData& f) {
    // Both are counted in texels, two per vertex (position, normal), so 100 vertices take 200. A
    // mesh that appears twice counts twice, which makes these upper bounds.
    size_t live = 0, missing = 0;
    for (const MeshBatch& b : f.batches) {
        if (!b.pulled) continue;
        for (uint32_t i = b.first; i < b.first + b.count; ++i) {
            const Mesh& m = *f.instanceMeshes[i];
            live += m.vertexCount() * 2;
            if (!pulledSlots.count(m.id())) missing += m.vertexCount() * 2;
        }
    }
    if (live == 0 || live > maxPulledTexels) return nullptr;
    glActiveTexture(GL_TEXTURE0 + kPulledUnit);
    glBindTexture(GL_TEXTURE_2D, pulledTex);
    // Slots are only ever appended, so when the texture is full all are dropped at once. Every
    // mesh of this frame then counts as fresh below and is written again.
    if (pulledUsed + missing > pulledCapacity) {
        pulledSlots.clear();
        pulledUsed = 0;
        // Twice the present need leaves room for newcomers: 10,000 live texels ask for 20,000,
        // while 3,000 ask for the floor of 16,384, both within the driver's limit. The result is
        // never below `live`, so the whole frame fits after a restart.
        const size_t wanted = std::min(std::max<size_t>(live * 2, 1 << 14), maxPulledTexels);
        const size_t rows = (wanted + kPulledWidth - 1) / kPulledWidth;
        pulledCapacity = rows * kPulledWidth;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(kPulledWidth), static_cast<GLsizei>(rows), 0,
                     GL_RGBA, GL_FLOAT, nullptr);
    }
    // The frame is const, so the slots go into a copy of its instances, at the same indices.
    instanceStaging.assign(f.instances.begin(), f.instances.end());
    for (const MeshBatch& b : f.batches) {
        if (!b.pulled) continue;
        for (uint32_t i = b.first; i < b.first + b.count; ++i) {
            const Mesh& m = *f.instanceMeshes[i];
            auto [it, fresh] = pulledSlots.try_emplace(m.id());
            PulledSlot& slot = it->second;
            if (fresh) {
                slot.base = pulledUsed;
                pulledUsed += m.vertexCount() * 2;
            }
            // A second instance of the same mesh finds its version already current and shares the
            // slot without another write. Vertex v lies at base + 2v, its normal one texel later.
            if (fresh || slot.version != m.version()) {
                pulledStaging.clear();
                for (size_t v = 0; v < m.vertexCount(); ++v) {
                    pulledStaging.emplace_back(m.vertices()[v], 0.0f);
                    pulledStaging.emplace_back(m.normals()[v], 0.0f);
                }
                writePulled(slot.base, pulledStaging.data(), pulledStaging.size());
                slot.version = m.version();
            }
            instanceStaging[i].params.z = static_cast<float>(slot.base);
        }
    }
    // drawOverlay() binds textures without choosing a unit, so unit 0 has to be the active one
    // again.
    glActiveTexture(GL_TEXTURE0);
    return &instanceStaging;
}

// Texels [at, at + n) of the pulled texture's long line: the rest of a first row, the whole
// rows, the start of a last row.
void Impl::writePulled(size_t at, const Vec4* texels, size_t n) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    while (n > 0) {
        const size_t x = at % kPulledWidth, y = at / kPulledWidth;
        // On a line W texels wide, at = W - 10 with n = 2W + 30 takes three writes: 10 texels, two
        // whole rows in one call, then the last 20.
        const bool wholeRows = x == 0 && n >= kPulledWidth;
        const size_t width = wholeRows ? kPulledWidth : std::min(n, kPulledWidth - x);
        const size_t rows = wholeRows ? n / kPulledWidth : 1;
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT, texels);
        const size_t done = width * rows;
        at += done;
        texels += done;
        n -= done;
    }
}

// Instances [first, first + count) of one mesh: its buffers, the instance attributes pointed
// at the range, one draw.
void Impl::drawMesh(const Mesh& mesh, uint32_t first, uint32_t count) {
    GpuMesh& gm = upload(mesh);
    // upload() returns early for an unchanged mesh without binding anything, so the bind cannot be
    // left to it.
    glBindVertexArray(gm.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // The draw call takes only a count, so the start of the range goes into the attribute offsets.
    // With tightly packed floats an instance is 112 bytes, and first = 3 begins at byte 336.
    const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
    // A matrix attribute takes four locations, one for each column.
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + i * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
    drawElementsInstanced(gm.indexCount, static_cast<GLsizei>(count));
}

// Age is the number of frames since upload() last saw the mesh; one exactly kEvictAfterFrames old
// still stays. erase() returns the next entry, so the iterator advances by hand only when nothing
// was removed.
void Impl::evict() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frameNo - it->second.lastUsed > kEvictAfterFrames) {
            freeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tovrel
