/*
 * Draws a finished FrameData with OpenGL 3.3. The scene goes into a multisampled HDR buffer, is
 * resolved to a texture, feeds a chain of blurred glow images, and is composed with them into
 * finalTarget, where the overlay is added before the copy to the window. Impl owns the GL objects
 * and caches mesh buffers by id and version, so unchanged meshes are not sent again. init must
 * succeed before textures can be made or frames drawn, and the GL context must be current for
 * these calls and for destruction.
 */
#include "engine/render/GlRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/render/GlShaders.h"
#include "engine/render/Mesh.h"
#include "engine/render/Window.h"
#include "engine/services/Log.h"

namespace tovrel {

namespace {

// Returns 0 on failure and appends the driver's log to error, so messages from several shaders add
// up in one string.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        error += buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two sources, or returns 0 with the compile or link log appended to error.
GLuint link(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader still attached to a program is only marked for deletion here; the driver frees it
    // together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        error += buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The GL copy of one Mesh. version tells whether the vertex data is current, topology whether the
// buffers still have the right size and indices, and lastUsed is the frame number that evict
// compares.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    uint64_t topology = 0;
    GLsizei indexCount = 0;
    uint64_t lastUsed = 0;
};

// A texture with the framebuffer that draws into it; zero names mean it has not been made.
struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
};

// The layout must match the attribute pointers that init sets for overlayVao.
struct OverlayVertex {
    Vec2 pos, uv;
    Vec4 color;
};

// Counted in drawn frames, not time.
constexpr uint64_t kEvictAfterFrames = 600;
// The texture unit of the vertices that copies of one shape read (the others use 0 to 4).
constexpr int kPulledUnit = 5;

// Where a mesh's vertices sit in the buffer of pulled vertices.
struct PulledSlot {
    // Position of the first vertex in the buffer; vertex v has its position at base + 2 * v and
    // its normal one texel later.
    size_t base = 0;  // texels
    uint64_t version = 0;
};
// draw hands bloomA[0] to bloomA[3] to the composite by fixed index, so there must be at least
// four levels.
constexpr int kBloomLevels = RenderSystem::kBloomLevels;

}  // namespace

// The GL objects and the caches over them. GL names start at 0 and are filled by init, by
// buildTargets when the size changes, or by upload as meshes are first drawn.
struct GlRenderer::Impl {
    bool ready = false;
    GLuint meshProg = 0, effectProg = 0, bgProg = 0, brightProg = 0, blurProg = 0, compositeProg = 0, overlayProg = 0;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    // Bytes, not instances.
    size_t instanceCapacity = 0;
    GLuint effectVao = 0, effectVbo = 0, effectIbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    GLuint whiteTex = 0;
    // Keyed by mesh id and separate from the Mesh's own lifetime: an entry stays until evict finds
    // it unused for long enough.
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::vector<float> staging;  // vertex data on its way to a buffer
    std::unordered_map<TextureId, GLuint> textures;
    // Kept because updateTexture rewrites storage in place and so must refuse another size.
    std::unordered_map<TextureId, std::pair<int, int>> textureSizes;
    // Starts at 1 because createTexture returns 0 for failure.
    TextureId nextTexture = 1;
    uint64_t frameNo = 0;

    // Scene: multisampled colour and depth, resolved into an HDR texture.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    Target resolved;
    Target finalTarget;
    Target bloomA[kBloomLevels], bloomB[kBloomLevels];
    // The size the targets were built for. A 0 here makes the next draw of a real size rebuild
    // them.
    int sizeW = 0, sizeH = 0;
    int samples = 4;
    // What was asked for; samples is what the targets really use after the driver's limit. It
    // drops to 0 when a multisampled buffer cannot be made.
    int wantedSamples = 4;
    int maxSamples = 0;
    std::vector<OverlayVertex> overlayVerts;

    // Vertices of meshes drawn together with other copies of their shape: a texture buffer of two
    // texels (position, normal) a vertex. A full buffer starts over with the meshes of the frame.
    GLuint pulledBuffer = 0, pulledTex = 0;
    // All three count texels, two for each vertex.
    size_t pulledCapacity = 0, pulledUsed = 0, maxPulledTexels = 0;
    std::unordered_map<uint64_t, PulledSlot> pulledSlots;
    std::vector<Vec4> pulledStaging;
    std::vector<InstanceData> instanceStaging;  // the frame's instances with their slots filled in

    struct MeshUniforms {
        GLint viewProj, camPos, pointCount, pointPos, pointColor, dirDir, dirColor, sky, ground, fogColor, fog, additive,
            pulled;
    } mu{};
    GLint effViewProj = -1, effBillboard = -1, effAdditive = -1, effBoost = -1;

    // Six vertices a quad, for a screen's usual quads: more of the HUD showing takes no memory.
    Impl() { overlayVerts.reserve(6 * 128); }
    ~Impl() { release(); }

    void release() {
        // init sets ready as its last step. Before that the GL entry points may not be loaded, and
        // calling them would crash.
        if (!ready) return;
        for (auto& [id, m] : meshes) freeMesh(m);
        meshes.clear();
        for (auto& [id, t] : textures) glDeleteTextures(1, &t);
        textures.clear();
        freeTargets();
        GLuint progs[] = {meshProg, effectProg, bgProg, brightProg, blurProg, compositeProg, overlayProg};
        for (GLuint p : progs)
            if (p) glDeleteProgram(p);
        GLuint vaos[] = {emptyVao, effectVao, overlayVao};
        // The delete calls for vertex arrays, buffers and textures ignore the name 0, so these
        // need no test.
        glDeleteVertexArrays(3, vaos);
        GLuint bufs[] = {instanceVbo, effectVbo, effectIbo, overlayVbo, pulledBuffer};
        glDeleteBuffers(5, bufs);
        glDeleteTextures(1, &whiteTex);
        glDeleteTextures(1, &pulledTex);
        pulledSlots.clear();
        pulledCapacity = pulledUsed = 0;
        ready = false;
    }

    static void freeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    static Target makeTarget(int w, int h, GLenum internal, GLenum format, GLenum type) {
        Target t;
        // A texture without width or height could not be drawn into, so each side is at least one
        // pixel.
        t.w = std::max(w, 1);
        t.h = std::max(h, 1);
        glGenTextures(1, &t.tex);
        glBindTexture(GL_TEXTURE_2D, t.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, t.w, t.h, 0, format, type, nullptr);
        // GL's default minification filter expects mipmaps; with only level 0 present the texture
        // would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without clamping, a blur that reads past an edge would pick up light from the opposite
        // side of the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
        return t;
    }

    static void freeTarget(Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.tex) glDeleteTextures(1, &t.tex);
        t = {};
    }

    // Also called on targets that were never made or only half made, so each name is tested and
    // then set back to 0.
    void freeTargets() {
        if (msFbo) glDeleteFramebuffers(1, &msFbo);
        if (msColor) glDeleteRenderbuffers(1, &msColor);
        if (msDepth) glDeleteRenderbuffers(1, &msDepth);
        msFbo = msColor = msDepth = 0;
        freeTarget(resolved);
        freeTarget(finalTarget);
        for (int i = 0; i < kBloomLevels; ++i) {
            freeTarget(bloomA[i]);
            freeTarget(bloomB[i]);
        }
        // Marks the targets as missing, so that draw builds them again.
        sizeW = sizeH = 0;
    }

    // Replaces every size-dependent buffer. The scene's colour and depth use the same sample
    // count, as a complete framebuffer requires. The old targets go first, so the last picture can
    // no longer be read once this starts.
    bool buildTargets(int w, int h) {
        freeTargets();
        // Wanting 4 on a driver that allows 8 gives 4; a limit of 1 gives 1, which the next line
        // turns into 0, plain single-sample storage.
        samples = std::min(wantedSamples, maxSamples);
        if (samples < 2) samples = 0;
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Without samples there is nothing simpler to try. Otherwise the retry runs with
            // wantedSamples at 0, so it comes back here at most once more; its freeTargets call
            // removes the half-built buffers.
            if (samples == 0) return false;
            log::info("Multisampling unavailable; drawing without it");
            wantedSamples = 0;
            return buildTargets(w, h);
        }
        resolved = makeTarget(w, h, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
        finalTarget = makeTarget(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        int bw = w, bh = h;
        for (int i = 0; i < kBloomLevels; ++i) {
            // Each level halves the one before, rounding down: 1920x1080 gives 960x540, 480x270,
            // 240x135 and 120x67. The floor of 1 matters for tiny windows.
            bw = std::max(bw / 2, 1);
            bh = std::max(bh / 2, 1);
            bloomA[i] = makeTarget(bw, bh, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
            bloomB[i] = makeTarget(bw, bh, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
        }
        sizeW = w;
        sizeH = h;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Returns the mesh's GL buffers, bringing them up to date first. New meshes get their vertex
    // array here, changed ones new data, and unchanged ones only a fresh lastUsed. The reference
    // stays good until evict erases the entry, since adding to an unordered_map does not move its
    // elements.
    GpuMesh& upload(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.id()];
        g.lastUsed = frameNo;
        if (g.vao && g.version == mesh.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glEnableVertexAttribArray(0);
            // Eight floats a vertex: position at 0, normal at 3 and uv at 6, in the order the
            // staging loop below writes them.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // Attributes 3 to 6 hold the model matrix, 7 to 9 colour, emission and params. A
            // divisor of 1 advances them once per instance. Their pointers are left to drawMesh,
            // because they depend on where the batch starts.
            for (GLuint i = 0; i < 7; ++i) {
                glEnableVertexAttribArray(3 + i);
                glVertexAttribDivisor(3 + i, 1);
            }
            // The index buffer binding is stored in the vertex array, so it must be made while
            // g.vao is bound.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        }
        // A deformed mesh keeps its buffers: only the vertex data is rewritten, from reused storage.
        const bool sameShape = g.topology == mesh.topologyVersion();
        std::vector<float>& data = staging;
        data.clear();
        data.reserve(mesh.vertexCount() * 8);
        for (size_t i = 0; i < mesh.vertexCount(); ++i) {
            // Normals and uvs are read with the vertex index, so a mesh must have one of each for
            // every vertex.
            const Vec3& p = mesh.vertices()[i];
            const Vec3& n = mesh.normals()[i];
            const Vec2& t = mesh.uvs()[i];
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        // Binding the vertex array first matters: the index buffer bound further down would
        // otherwise be recorded in whichever array was last in use.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        if (sameShape) {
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
    // driver's buffer cannot hold them (those batches then draw mesh by mesh).
    const std::vector<InstanceData>* preparePulled(const FrameData& f) {
        // live is the space all pulled copies need, missing the part without a slot yet. A mesh
        // that occurs twice is counted twice, so both can only be too high, which costs space but
        // never overruns.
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
        glBindBuffer(GL_TEXTURE_BUFFER, pulledBuffer);
        // Starting over drops all slots, so every pulled mesh of this frame is sent again. The new
        // capacity is at least live, which was checked against the driver's limit above, so the
        // whole frame fits.
        if (pulledUsed + missing > pulledCapacity) {
            pulledSlots.clear();
            pulledUsed = 0;
            // Twice the need leaves room for meshes of later frames: live = 20000 gives 40000
            // texels, while live = 3000 gives the minimum of 16384.
            pulledCapacity = std::min(std::max<size_t>(live * 2, 1 << 14), maxPulledTexels);
            glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(pulledCapacity * sizeof(Vec4)), nullptr,
                         GL_DYNAMIC_DRAW);
            glBindTexture(GL_TEXTURE_BUFFER, pulledTex);
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, pulledBuffer);
        }
        // The frame is const, so the slots go into a copy. All instances are copied, not just
        // pulled ones, to keep the batches' first indices valid.
        instanceStaging.assign(f.instances.begin(), f.instances.end());
        for (const MeshBatch& b : f.batches) {
            if (!b.pulled) continue;
            for (uint32_t i = b.first; i < b.first + b.count; ++i) {
                const Mesh& m = *f.instanceMeshes[i];
                // try_emplace leaves an existing slot alone, and fresh tells whether this mesh
                // still needs a place.
                auto [it, fresh] = pulledSlots.try_emplace(m.id());
                PulledSlot& slot = it->second;
                if (fresh) {
                    slot.base = pulledUsed;
                    pulledUsed += m.vertexCount() * 2;
                }
                // A mesh drawn by several instances is sent once: after the first, its version
                // matches.
                if (fresh || slot.version != m.version()) {
                    pulledStaging.clear();
                    for (size_t v = 0; v < m.vertexCount(); ++v) {
                        pulledStaging.emplace_back(m.vertices()[v], 0.0f);
                        pulledStaging.emplace_back(m.normals()[v], 0.0f);
                    }
                    glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(slot.base * sizeof(Vec4)),
                                    static_cast<GLsizeiptr>(pulledStaging.size() * sizeof(Vec4)), pulledStaging.data());
                    slot.version = m.version();
                }
                instanceStaging[i].params.z = static_cast<float>(slot.base);
            }
        }
        // The texture stays on its own unit for the frame's mesh draws. Unit 0 is made active
        // again because the code that binds ordinary textures expects it.
        glActiveTexture(GL_TEXTURE0 + kPulledUnit);
        glBindTexture(GL_TEXTURE_BUFFER, pulledTex);
        glActiveTexture(GL_TEXTURE0);
        return &instanceStaging;
    }

    // Instances [first, first + count) of one mesh: its buffers, the instance attributes pointed
    // at the range, one draw.
    void drawMesh(const Mesh& mesh, uint32_t first, uint32_t count) {
        GpuMesh& gm = upload(mesh);
        glBindVertexArray(gm.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // The range is chosen by shifting the attribute pointers in bytes, since a base instance
        // for draws is not part of GL 3.3. An InstanceData is 112 bytes, so first = 10 starts at
        // byte 1120.
        const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + i * sizeof(Vec4)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
        drawElementsInstanced(gm.indexCount, static_cast<GLsizei>(count));
    }

    // Frees meshes that have not been drawn for more than kEvictAfterFrames frames. As draw calls
    // this every 120 frames, a mesh last used in frame 1 survives the check at 600 and goes at
    // 720.
    void evict() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frameNo - it->second.lastUsed > kEvictAfterFrames) {
                freeMesh(it->second);
                // erase returns the next element, so the loop must not advance the iterator itself
                // in this case.
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Every draw of a frame goes through these, so the count the statistics report is the count
    // the driver sees.
    int draws = 0;
    void drawArrays(GLint first, GLsizei count) {
        glDrawArrays(GL_TRIANGLES, first, count);
        ++draws;
    }
    void drawElements(GLsizei count, size_t firstIndex) {
        // With an index buffer bound, the pointer argument is a byte offset into it: firstIndex
        // 300 becomes 1200.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(firstIndex * sizeof(uint32_t)));
        ++draws;
    }
    void drawElementsInstanced(GLsizei count, GLsizei instances) {
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, instances);
        ++draws;
    }

    // Runs the current program over the whole viewport with a single triangle. The array has no
    // attributes, so the vertex shader must make the corners itself; a core profile still demands
    // that some vertex array is bound.
    void fullscreen() {
        glBindVertexArray(emptyVao);
        drawArrays(0, 3);
    }

    // Blurs srcTex sideways into tmp, then tmp up and down into dst. As the first pass writes only
    // tmp, srcTex may be dst's own texture. Both targets must have the same size, because the
    // viewport is set once, and the caller must have set uSource to the active texture unit.
    void blurInto(Target& dst, Target& tmp, GLuint srcTex) {
        glUseProgram(blurProg);
        glViewport(0, 0, tmp.w, tmp.h);
        glBindFramebuffer(GL_FRAMEBUFFER, tmp.fbo);
        glBindTexture(GL_TEXTURE_2D, srcTex);
        // One texel of the target as a step in texture coordinates, so 1/960 at a width of 960.
        glUniform2f(glGetUniformLocation(blurProg, "uStep"), 1.0f / static_cast<float>(tmp.w), 0);
        fullscreen();
        glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
        glBindTexture(GL_TEXTURE_2D, tmp.tex);
        glUniform2f(glGetUniformLocation(blurProg, "uStep"), 0, 1.0f / static_cast<float>(dst.h));
        fullscreen();
    }
};

GlRenderer::GlRenderer(Window* window) : impl_(std::make_unique<Impl>()), window_(window) {}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::initialized() const { return impl_->ready; }

// Takes effect at the next draw: the zeroed width no longer matches the frame, which rebuilds the
// targets. Negative counts are taken as 0, no multisampling.
void GlRenderer::setSamples(int samples) {
    impl_->wantedSamples = std::max(samples, 0);
    impl_->sizeW = 0;
}

// Loads GL, checks the version, builds the programs and makes the objects that do not depend on
// the screen size. Needs a current context. On failure it returns false with the reason in error,
// and ready stays false, so draw does nothing.
bool GlRenderer::init(std::string& error) {
    Impl& g = *impl_;
    // Makes GLEW load entry points even where the driver does not list the extension, as happens
    // with core profiles.
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    // GLEW reports a missing GLX display under EGL even though the entry points loaded.
    if (status != GLEW_OK && !glGenVertexArrays) {
        error = std::string("cannot load OpenGL functions (") + reinterpret_cast<const char*>(glewGetErrorString(status)) + ")";
        return false;
    }
    // Empties the error queue, so that an error left by glewInit is not blamed on a later call.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // 3.2 is refused, while 3.3 and 4.0 pass.
    if (major < 3 || (major == 3 && minor < 3)) {
        error = "the OpenGL driver offers " + std::to_string(major) + "." + std::to_string(minor) + ", the game needs 3.3";
        return false;
    }
    g.meshProg = link(glsl::kMeshVertex, glsl::kMeshFragment, error);
    g.effectProg = link(glsl::kEffectVertex, glsl::kEffectFragment, error);
    g.bgProg = link(glsl::kFullscreenVertex, glsl::kBackgroundFragment, error);
    g.brightProg = link(glsl::kFullscreenVertex, glsl::kBrightFragment, error);
    g.blurProg = link(glsl::kFullscreenVertex, glsl::kBlurFragment, error);
    g.compositeProg = link(glsl::kFullscreenVertex, glsl::kCompositeFragment, error);
    g.overlayProg = link(glsl::kOverlayVertex, glsl::kOverlayFragment, error);
    // All programs are tried before this test, so error holds the logs of every one that failed.
    if (!g.meshProg || !g.effectProg || !g.bgProg || !g.brightProg || !g.blurProg || !g.compositeProg || !g.overlayProg) {
        error = "shader build failed: " + error;
        return false;
    }
    auto u = [&](const char* n) { return glGetUniformLocation(g.meshProg, n); };
    // Filled by position, so this order must match the members of MeshUniforms. A uniform the
    // driver removed gives -1, which the glUniform calls ignore.
    g.mu = {u("uViewProj"), u("uCamPos"), u("uPointCount"), u("uPointPos"), u("uPointColor"), u("uDirDir"),
            u("uDirColor"), u("uSky"),    u("uGround"),     u("uFogColor"), u("uFog"),        u("uAdditive"),
            u("uPulled")};
    // glUniform writes to the program in use. The value stays with the program, so setting the
    // unit once is enough.
    glUseProgram(g.meshProg);
    glUniform1i(u("uVertices"), kPulledUnit);
    glUseProgram(0);
    g.effViewProj = glGetUniformLocation(g.effectProg, "uViewProj");
    g.effBillboard = glGetUniformLocation(g.effectProg, "uBillboard");
    g.effAdditive = glGetUniformLocation(g.effectProg, "uAdditive");
    g.effBoost = glGetUniformLocation(g.effectProg, "uBoost");

    glGenVertexArrays(1, &g.emptyVao);
    glGenBuffers(1, &g.instanceVbo);
    glGenBuffers(1, &g.pulledBuffer);
    glGenTextures(1, &g.pulledTex);
    GLint maxTexels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &maxTexels);
    // With a limit of 0, preparePulled always returns nullptr and pulled batches draw mesh by
    // mesh.
    g.maxPulledTexels = static_cast<size_t>(std::max(maxTexels, 0));

    glGenVertexArrays(1, &g.effectVao);
    glGenBuffers(1, &g.effectVbo);
    glGenBuffers(1, &g.effectIbo);
    // The vertex array remembers the attribute layout and the index buffer, so draw only has to
    // refill the buffers.
    glBindVertexArray(g.effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.effectVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.effectIbo);

    glGenVertexArrays(1, &g.overlayVao);
    glGenBuffers(1, &g.overlayVbo);
    glBindVertexArray(g.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glBindVertexArray(0);

    // A single white pixel for overlay quads whose texture id is not in textures.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &g.whiteTex);
    glBindTexture(GL_TEXTURE_2D, g.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGetIntegerv(GL_MAX_SAMPLES, &g.maxSamples);
    g.ready = true;
    return true;
}

// Makes a texture from tightly packed RGBA rows, four bytes a pixel, and returns its id. Returns 0
// before init or for an empty size.
TextureId GlRenderer::createTexture(int width, int height, const uint8_t* rgba) {
    Impl& g = *impl_;
    if (!g.ready || width <= 0 || height <= 0) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const TextureId id = g.nextTexture++;
    g.textures[id] = t;
    g.textureSizes[id] = {width, height};
    return id;
}

bool GlRenderer::updateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
    Impl& g = *impl_;
    auto it = g.textures.find(id);
    // The id is tested first, so an unknown one never adds an entry to textureSizes through
    // operator[]. For another size the caller has to destroy the texture and create a new one.
    if (it == g.textures.end() || g.textureSizes[id] != std::make_pair(width, height) || !rgba) return false;
    glBindTexture(GL_TEXTURE_2D, it->second);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

// Unknown ids are ignored. Overlay quads that still name the id afterwards are drawn with
// whiteTex.
void GlRenderer::destroyTexture(TextureId id) {
    Impl& g = *impl_;
    auto it = g.textures.find(id);
    if (it == g.textures.end()) return;
    glDeleteTextures(1, &it->second);
    g.textures.erase(it);
    g.textureSizes.erase(id);
}

// Returns the last composed picture with its overlay, as RGBA with the top row first. It reads
// finalTarget and not the window, so it works without one. Before the first draw the result is
// empty and both sizes are 0.
std::vector<uint8_t> GlRenderer::readPixels(int& width, int& height) {
    Impl& g = *impl_;
    width = height = 0;
    if (!g.ready || !g.finalTarget.fbo) return {};
    width = g.finalTarget.w;
    height = g.finalTarget.h;
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.finalTarget.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run from the bottom; images from the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in: with 5 rows, 0 trades with 4 and 1 with 3, while the middle
    // one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

void GlRenderer::prepare(Engine&) {
    if (!window_) return;
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    // A window reporting no area keeps the last viewport size, and without a window the size set
    // by setViewportSize stands.
    if (w > 0 && h > 0) setViewportSize(w, h);
}

// Runs the passes in a fixed order, each reading what the one before wrote. GL state such as
// blending and depth writes carries over between passes, so every block sets or restores what the
// next one relies on. When the targets cannot be built it returns early and leaves stats
// untouched.
void GlRenderer::draw(const FrameData& f, RenderStats& stats) {
    Impl& g = *impl_;
    if (!g.ready) return;
    // Counted before any upload, so that meshes used now are stamped with this frame.
    ++g.frameNo;
    const int w = f.viewportWidth, h = f.viewportHeight;
    if (w != g.sizeW || h != g.sizeH) {
        if (!g.buildTargets(w, h)) {
            log::info("Cannot make the render buffers for " + std::to_string(w) + "x" + std::to_string(h));
            return;
        }
    }
    g.draws = 0;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);

    // Scene into the HDR buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the depth mask: with writes off, the old depth would stay.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(g.bgProg);
    glUniform3f(glGetUniformLocation(g.bgProg, "uColor"), f.background.r, f.background.g, f.background.b);
    glUniform1f(glGetUniformLocation(g.bgProg, "uAspect"), aspect);
    // Drawn with the depth test off, which also stops depth writes, so the background never hides
    // a mesh.
    g.fullscreen();

    if (f.hasCamera) {
        const Mat4 vp = f.projection * f.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Triangles must run clockwise on screen, the opposite of GL's default; others are culled
        // as back faces.
        glFrontFace(GL_CW);

        glUseProgram(g.meshProg);
        const auto& mu = g.mu;
        glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &vp[0][0]);
        glUniform3fv(mu.camPos, 1, &f.cameraPosition[0]);
        Vec4 pos[kMaxPointLights];
        Vec3 col[kMaxPointLights];
        const int n = static_cast<int>(std::min<size_t>(f.pointLights.size(), kMaxPointLights));
        for (int i = 0; i < n; ++i) {
            // The range travels in w, which saves a uniform array of its own.
            pos[i] = Vec4(f.pointLights[i].position, f.pointLights[i].range);
            col[i] = f.pointLights[i].color;
        }
        glUniform1i(mu.pointCount, n);
        if (n) {
            glUniform4fv(mu.pointPos, n, &pos[0][0]);
            glUniform3fv(mu.pointColor, n, &col[0][0]);
        }
        // Uniforms keep their value between frames, so without a light the colour must be set to
        // black or the last one would go on shining.
        const Vec3 dirColor = f.hasDirectionalLight ? f.directionalColor : Vec3(0);
        glUniform3fv(mu.dirDir, 1, &f.directionalDirection[0]);
        glUniform3fv(mu.dirColor, 1, &dirColor[0]);
        glUniform3f(mu.sky, f.look.ambientSky.r, f.look.ambientSky.g, f.look.ambientSky.b);
        glUniform3f(mu.ground, f.look.ambientGround.r, f.look.ambientGround.g, f.look.ambientGround.b);
        glUniform3f(mu.fogColor, f.look.fogColor.r, f.look.fogColor.g, f.look.fogColor.b);
        glUniform3f(mu.fog, f.look.fogStart, f.look.fogEnd, f.look.fog ? 1.0f : 0.0f);
        glUniform1i(mu.pulled, 0);

        // Every instance of the frame in one buffer; each batch points its attributes at its range.
        const std::vector<InstanceData>* pulled = g.preparePulled(f);
        const InstanceData* instances = pulled ? pulled->data() : f.instances.data();
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        const size_t bytes = f.instances.size() * sizeof(InstanceData);
        if (bytes > g.instanceCapacity) {
            // Growing at least twofold keeps a slowly growing scene from reallocating each frame:
            // with room for 100 instances (11200 bytes), a 101st raises it to 22400.
            g.instanceCapacity = std::max(bytes, g.instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Asking for the storage afresh lets the driver hand out new memory instead of waiting
            // until the GPU has finished with the last frame's instances.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances);

        BlendMode current = BlendMode::Opaque;
        bool first = true;
        for (const MeshBatch& b : f.batches) {
            // The first batch must set the state even when it is opaque, since current already
            // starts as Opaque.
            if (b.blend != current || first) {
                first = false;
                current = b.blend;
                if (current == BlendMode::Opaque) {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                    glDisable(GL_POLYGON_OFFSET_FILL);
                } else {
                    glEnable(GL_BLEND);
                    // Blended surfaces are tested against depth but do not write it, so they
                    // cannot hide each other; their order in the batch list decides how they mix.
                    glDepthMask(GL_FALSE);
                    // A see-through surface where a solid one lies (the ghost of the best run over
                    // the sphere) sits just behind it, so the two never flicker in depth.
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    // The first value grows with the slope of the surface, the second is a fixed
                    // number of the smallest depth steps; positive values push away from the
                    // camera.
                    glPolygonOffset(1.0f, 8.0f);
                    if (current == BlendMode::Additive)
                        glBlendFunc(GL_ONE, GL_ONE);
                    else
                        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                }
                glUniform1i(mu.additive, current == BlendMode::Additive ? 1 : 0);
            }
            if (!b.pulled) {
                g.drawMesh(*b.mesh, b.first, b.count);
            } else if (pulled) {
                // The shape's triangles from its first mesh; every copy's vertices from the buffer.
                glUniform1i(mu.pulled, 1);
                g.drawMesh(*b.mesh, b.first, b.count);
                // Reset at once, since the next batch may read its vertices in the ordinary way.
                glUniform1i(mu.pulled, 0);
            } else {
                // Draws each stretch of equal meshes in one call. With first = 10, count = 5 and
                // meshes A A B B B, it draws A from 10 with 2 instances, then B from 12 with 3.
                // The loop runs one past the end to draw the last stretch, and the bound is tested
                // before instanceMeshes is read.
                for (uint32_t i = b.first, run = b.first; i <= b.first + b.count; ++i) {
                    if (i < b.first + b.count && f.instanceMeshes[i] == f.instanceMeshes[run]) continue;
                    g.drawMesh(*f.instanceMeshes[run], run, i - run);
                    run = i;
                }
            }
        }

        glDisable(GL_POLYGON_OFFSET_FILL);
        // Ribbons and billboards: depth-tested against the scene, never writing depth.
        if (!f.effectBatches.empty()) {
            // Ribbon and billboard triangles are shown whichever way they wind.
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glUseProgram(g.effectProg);
            glUniformMatrix4fv(g.effViewProj, 1, GL_FALSE, &vp[0][0]);
            glUniform1f(g.effBoost, 1.6f);
            glBindVertexArray(g.effectVao);
            glBindBuffer(GL_ARRAY_BUFFER, g.effectVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.effectVertices.size() * sizeof(EffectVertex)),
                         f.effectVertices.data(), GL_STREAM_DRAW);
            // effectVao has to be bound by now, as this binding is recorded in it.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.effectIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.effectIndices.size() * sizeof(uint32_t)),
                         f.effectIndices.data(), GL_STREAM_DRAW);
            for (const EffectBatch& b : f.effectBatches) {
                if (b.additive)
                    glBlendFunc(GL_ONE, GL_ONE);
                else
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glUniform1i(g.effAdditive, b.additive ? 1 : 0);
                glUniform1i(g.effBillboard, b.billboards ? 1 : 0);
                g.drawElements(static_cast<GLsizei>(b.indexCount), b.firstIndex);
            }
        }
        // The full-screen passes that follow need depth testing, culling and blending off.
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }

    // Resolve, then the glow: bright parts, blurred at four sizes.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolved.fbo);
    // Copying from a multisampled buffer averages its samples. Such a copy cannot scale, so both
    // rectangles have the same size.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(g.brightProg);
    glUniform1i(glGetUniformLocation(g.brightProg, "uSource"), 0);
    glUniform1f(glGetUniformLocation(g.brightProg, "uThreshold"), f.look.bloomThreshold);
    // bloomA[0] is half the screen's size, so this pass shrinks the picture as well.
    glBindFramebuffer(GL_FRAMEBUFFER, g.bloomA[0].fbo);
    glViewport(0, 0, g.bloomA[0].w, g.bloomA[0].h);
    glBindTexture(GL_TEXTURE_2D, g.resolved.tex);
    g.fullscreen();
    glUseProgram(g.blurProg);
    glUniform1i(glGetUniformLocation(g.blurProg, "uSource"), 0);
    g.blurInto(g.bloomA[0], g.bloomB[0], g.bloomA[0].tex);
    // Each level starts from the blurred result of the one before, so the glow widens from level
    // to level at little cost.
    for (int i = 1; i < kBloomLevels; ++i) g.blurInto(g.bloomA[i], g.bloomB[i], g.bloomA[i - 1].tex);

    // Composite, tone map, then the overlay on top.
    glBindFramebuffer(GL_FRAMEBUFFER, g.finalTarget.fbo);
    // The blur left the viewport at the size of the smallest level.
    glViewport(0, 0, w, h);
    glUseProgram(g.compositeProg);
    const char* names[] = {"uScene", "uBloom0", "uBloom1", "uBloom2", "uBloom3"};
    const GLuint texs[] = {g.resolved.tex, g.bloomA[0].tex, g.bloomA[1].tex, g.bloomA[2].tex, g.bloomA[3].tex};
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, texs[i]);
        // The names and textures are paired by index, and sampler i reads unit i; kPulledUnit lies
        // just above these units.
        glUniform1i(glGetUniformLocation(g.compositeProg, names[i]), i);
    }
    glUniform1f(glGetUniformLocation(g.compositeProg, "uBloomIntensity"), f.look.bloomIntensity);
    glUniform1f(glGetUniformLocation(g.compositeProg, "uExposure"), f.look.exposure);
    glUniform1f(glGetUniformLocation(g.compositeProg, "uVignette"), f.look.vignette);
    glUniform1f(glGetUniformLocation(g.compositeProg, "uAspect"), aspect);
    g.fullscreen();
    glActiveTexture(GL_TEXTURE0);

    if (!f.overlay.empty()) {
        g.overlayVerts.clear();
        for (const OverlayQuad& q : f.overlay) {
            const Vec4 c = q.color.vec();
            // Screen y grows upwards while texture rows start at the top of the image, so the
            // lower corners take uvMax.y.
            const OverlayVertex bl{{q.min.x, q.min.y}, {q.uvMin.x, q.uvMax.y}, c};
            const OverlayVertex tl{{q.min.x, q.max.y}, {q.uvMin.x, q.uvMin.y}, c};
            const OverlayVertex tr{{q.max.x, q.max.y}, {q.uvMax.x, q.uvMin.y}, c};
            const OverlayVertex br{{q.max.x, q.min.y}, {q.uvMax.x, q.uvMax.y}, c};
            // Two triangles without indices. The six vertices a quad are assumed again in the draw
            // call below.
            g.overlayVerts.insert(g.overlayVerts.end(), {bl, tl, tr, bl, tr, br});
        }
        glEnable(GL_BLEND);
        // Alpha is blended by its own rule: a quad of alpha 0.5 over alpha 1 gives 0.5 + 0.5 = 1,
        // where the colour factors would leave 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(g.overlayProg);
        glUniform2f(glGetUniformLocation(g.overlayProg, "uScreen"), static_cast<float>(w), static_cast<float>(h));
        glUniform1i(glGetUniformLocation(g.overlayProg, "uTexture"), 0);
        glBindVertexArray(g.overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.overlayVerts.size() * sizeof(OverlayVertex)),
                     g.overlayVerts.data(), GL_STREAM_DRAW);
        size_t start = 0;
        for (size_t i = 1; i <= f.overlay.size(); ++i) {
            // Joins only neighbours with the same texture, because quads drawn later must cover
            // earlier ones. Textures A A B A give three draws; B starts at vertex 12.
            if (i < f.overlay.size() && f.overlay[i].texture == f.overlay[start].texture) continue;
            auto it = g.textures.find(f.overlay[start].texture);
            glBindTexture(GL_TEXTURE_2D, it == g.textures.end() ? g.whiteTex : it->second);
            g.drawArrays(static_cast<GLint>(start * 6), static_cast<GLsizei>((i - start) * 6));
            start = i;
        }
        glDisable(GL_BLEND);
    }

    // Present: the finished picture to the window (kept for screenshots as well).
    if (window_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.finalTarget.fbo);
        // Framebuffer 0 is the window's own. The caller still has to swap buffers to show it.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    stats.drawCalls = g.draws;
    // evict walks through every cached mesh, so it runs only now and then, after the last use of
    // the buffers in this frame.
    if (g.frameNo % 120 == 0) g.evict();
}

}  // namespace tovrel
