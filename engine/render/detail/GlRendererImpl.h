#pragma once
// Private to engine/render: the GL renderer's state. One class, its parts in a file each by pass or
// concern: GlRenderer.cpp (the frame as its passes), GlPrograms.cpp, GlTextures.cpp,
// GlTargets.cpp, GlMeshes.cpp, GlScenePass.cpp, GlPostProcess.cpp and GlOverlayPass.cpp.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2: the entry points come with the page, no loader
#else
#include <GL/glew.h>
#endif

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/GlRenderer.h"

namespace tovrel {

class Mesh;

namespace gl_detail {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    uint64_t topology = 0;
    GLsizei indexCount = 0;
    uint64_t lastUsed = 0;
};

struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
};

struct OverlayVertex {
    Vec2 pos, uv;
    Vec4 color;
};

constexpr uint64_t kEvictAfterFrames = 600;
// The texture unit of the vertices that copies of one shape read (the others use 0 to 4).
constexpr int kPulledUnit = 5;

// Texels a row of the pulled vertices' texture.
constexpr size_t kPulledWidth = 1024;

// Where a mesh's vertices sit in the buffer of pulled vertices.
struct PulledSlot {
    size_t base = 0;  // texels
    uint64_t version = 0;
};
constexpr int kBloomLevels = RenderSystem::kBloomLevels;

}  // namespace gl_detail

struct GlRenderer::Impl {
    using GpuMesh = gl_detail::GpuMesh;
    using Target = gl_detail::Target;
    using OverlayVertex = gl_detail::OverlayVertex;
    using PulledSlot = gl_detail::PulledSlot;
    static constexpr int kBloomLevels = gl_detail::kBloomLevels;

    bool ready = false;
    GLuint meshProg = 0, effectProg = 0, bgProg = 0, glowRowsProg = 0, glowColumnsProg = 0, compositeProg = 0, overlayProg = 0;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint effectVao = 0, effectVbo = 0, effectIbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    GLuint whiteTex = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::vector<float> staging;  // vertex data on its way to a buffer
    std::unordered_map<TextureId, GLuint> textures;
    std::unordered_map<TextureId, std::pair<int, int>> textureSizes;
    TextureId nextTexture = 1;
    uint64_t frameNo = 0;

    // Scene: multisampled colour and depth, resolved into an HDR texture.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    Target resolved;
    Target finalTarget;
    // The glow's four sizes side by side in one strip: along x first (glowRows, each size's columns
    // at the height of the half-size picture), then along y (glow). The tables hold each output
    // texel's weights (GlPostProcess.cpp).
    Target half;  // the scene at the size of the glow's first
    Target glowRows, glow;
    GLuint glowWeightsX = 0, glowWeightsY = 0;
    struct GlowLayout {
        int start[kBloomLevels]{}, width[kBloomLevels]{}, height[kBloomLevels]{};
        int tapsX[kBloomLevels]{}, tapsY[kBloomLevels]{};
        int quadsX[kBloomLevels]{}, quadsY[kBloomLevels]{};  // weight texels of an output texel
        int stripWidth = 0, brightWidth = 0, brightHeight = 0, blockY = 0;
    } glowLayout;
    int sizeW = 0, sizeH = 0;
    int samples = 4;
    int wantedSamples = 4;
    int maxSamples = 0;
    std::vector<OverlayVertex> overlayVerts;

    // Vertices of meshes drawn together with other copies of their shape: a float texture of two
    // texels (position, normal) a vertex, read row by row as one long line. A full texture starts
    // over with the meshes of the frame.
    GLuint pulledTex = 0;
    size_t pulledCapacity = 0, pulledUsed = 0, maxPulledTexels = 0;
    std::unordered_map<uint64_t, PulledSlot> pulledSlots;
    std::vector<Vec4> pulledStaging;
    std::vector<InstanceData> instanceStaging;  // the frame's instances with their slots filled in

    struct MeshUniforms {
        GLint viewProj, camPos, pointCount, pointPos, pointColor, dirDir, dirColor, sky, ground, fogColor, fog,
            additive, pulled;
    } mu{};
    GLint effViewProj = -1, effBillboard = -1, effAdditive = -1, effBoost = -1;
    // The full-screen and overlay programs' locations, looked up once when they are built; their
    // samplers' units never change and are set then too.
    GLint bgColor = -1, bgAspect = -1;
    GLint rowsThreshold = -1, rowsStart = -1, rowsTaps = -1, rowsLast = -1;
    GLint columnsStart = -1, columnsQuads = -1, columnsHeight = -1, columnsBlock = -1, columnsRowsSize = -1;
    GLint compGlowSize = -1, compGlowX = -1, compGlowW = -1, compGlowH = -1;
    GLint bgBackdrop = -1, bgRidge = -1, bgSkyTop = -1, bgSkyHorizon = -1, bgSkyBottom = -1, bgStarColor = -1,
          bgRidgeColor = -1;
    GLint compBloomIntensity = -1, compExposure = -1, compVignette = -1, compAspect = -1, overlayScreen = -1;

    // Every draw of a frame goes through these, so the count the statistics report is the count
    // the driver sees.
    int draws = 0;
    void drawArrays(GLint first, GLsizei count);
    void drawElements(GLsizei count, size_t firstIndex);
    void drawElementsInstanced(GLsizei count, GLsizei instances);

    // Six vertices a quad, for a screen's usual quads: more of the HUD showing takes no memory.
    Impl() { overlayVerts.reserve(6 * 128); }
    ~Impl() { release(); }
    void release();

    // Programs (GlPrograms.cpp)
    bool buildPrograms(std::string& error);

    // Render targets (GlTargets.cpp)
    static Target makeTarget(int w, int h, GLenum internal, GLenum format, GLenum type);
    static void freeTarget(Target& t);
    void freeTargets();
    bool buildTargets(int w, int h);
    bool fitTargets(int w, int h);
    void buildGlowTables(int w, int h);
    void present(int w, int h);

    // Meshes and their vertices (GlMeshes.cpp)
    static void freeMesh(GpuMesh& m);
    GpuMesh& upload(const Mesh& mesh);
    const std::vector<InstanceData>* preparePulled(const FrameData& f);
    static void writePulled(size_t at, const Vec4* texels, size_t n);
    void drawMesh(const Mesh& mesh, uint32_t first, uint32_t count);
    void evict();

    // The passes of a frame, in order
    void drawBackground(const FrameData& f);  // GlScenePass.cpp
    void drawScene(const FrameData& f);       // GlScenePass.cpp
    void setMeshUniforms(const FrameData& f, const Mat4& viewProj);
    const std::vector<InstanceData>* uploadInstances(const FrameData& f);
    void drawBatches(const FrameData& f, const std::vector<InstanceData>* pulled);
    void drawEffects(const FrameData& f, const Mat4& viewProj);
    void fullscreen();  // GlPostProcess.cpp
    void drawGlow(const FrameData& f);
    void composite(const FrameData& f);
    void drawOverlay(const FrameData& f);  // GlOverlayPass.cpp
};

}  // namespace tovrel
