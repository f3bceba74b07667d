#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/FrameData.h"
#include "engine/render/Overlay.h"
#include "engine/scene/Engine.h"

namespace tovrel {

struct RenderStats {
    int drawCalls = 0;   // of the last frame, scene and overlay
    int instances = 0;   // mesh instances drawn
    int batches = 0;     // instanced mesh draws
    int culled = 0;      // renderers outside the view
    int particles = 0;
    int trailSegments = 0;
    int overlayQuads = 0;
    int pointLights = 0;
};

// What the last frame cost the main thread on the renderer's two halves, in microseconds of its
// CPU time; submitting may also wait for the driver, which only the wall time shows.
struct RenderTimings {
    double buildMicros = 0;       // culling, batching, ribbons, billboards
    double submitMicros = 0;      // handing the frame to the backend (GL calls, not the swap)
    double submitWallMicros = 0;  // the same, waits included
};

// Draws the active scene through the main camera. The CPU side (culling, batching, ribbons,
// billboards, overlay list) is shared; a backend only turns the frame into pixels.
class RenderSystem : public EngineSystem {
public:
    // Room for a level's usual picture from the start: more of the level coming into view takes no memory.
    RenderSystem() {
        overlay_.reserve(128);
        candidates_.reserve(512);
        ribbon_.reserve(256);
    }
    ~RenderSystem() override = default;

    void render(Engine& engine) override;

    const RenderStats& stats() const { return stats_; }
    const RenderTimings& timings() const { return timings_; }
    // The frame built last (tests, tools).
    const FrameData& lastFrame() const { return frame_; }

    // Whether frames are built at all. A window always needs them; a headless run only when a test
    // or tool reads the figures above, and otherwise skips the work (overlay quads are dropped).
    bool buildsFrames() const { return buildsFrames_; }
    // Whether what a frame shows is made at all in this engine: false only under a renderer that
    // builds no frames (a headless run). Looks that are only ever drawn skip their work then.
    static bool shown(const Engine& engine) {
        const RenderSystem* r = engine.system<RenderSystem>();
        return !r || r->buildsFrames();
    }

    // Every frame draws the background, the glow (all its sizes along x, then along y) and the
    // composite, besides the scene's batches and the overlay's runs.
    static constexpr int kBloomLevels = 4;
    static constexpr int kFullscreenDraws = 4;
    // The draw calls a backend makes for `frame`.
    static int drawCallsFor(const FrameData& frame);

    // The drawable size in pixels; high-DPI screens have more pixels than window points.
    void setViewportSize(int width, int height);
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }

    // Overlay: textures are RGBA8 rows from the top; quads submitted during a frame are drawn
    // after the scene in submission order, then the list clears.
    virtual TextureId createTexture(int width, int height, const uint8_t* rgba) = 0;
    // Same size as created; false for an unknown id or size.
    virtual bool updateTexture(TextureId id, int width, int height, const uint8_t* rgba) = 0;
    virtual void destroyTexture(TextureId id) = 0;
    void submitOverlay(const OverlayQuad& quad) {
        if (buildsFrames_) overlay_.push_back(quad);
    }
    size_t pendingOverlayQuads() const { return overlay_.size(); }

    // The last rendered frame as RGBA8 rows from the top; empty when the backend has no pixels.
    virtual std::vector<uint8_t> readPixels(int& width, int& height) {
        width = height = 0;
        return {};
    }

    // Builds the frame without drawing it (render() calls it; benchmarks and tests may too).
    void buildFrame(Engine& engine, FrameData& out);

    // Draw calls the overlay takes: one per run of quads sharing a texture.
    static int overlayRuns(const std::vector<OverlayQuad>& quads);

    // Off: frames are neither built nor drawn (a long run fast-forwarded before a picture).
    void setBuildsFrames(bool on) { buildsFrames_ = on; }

protected:
    // First in render(): a backend may update the viewport here.
    virtual void prepare(Engine&) {}
    // Turns the frame into pixels and fills the draw-call figures of `stats`.
    virtual void draw(const FrameData& frame, RenderStats& stats) = 0;

private:
    struct Candidate {
        uint64_t key;    // mesh id, blend
        float depth;     // metres in front of the camera
        uint32_t order;  // submission order, the last tie-break
        const Mesh* mesh;
        BlendMode blend;
        InstanceData instance;
    };
    void buildMeshes(Engine& engine, FrameData& out);
    void buildTrails(Engine& engine, FrameData& out, bool additive);
    void buildParticles(Engine& engine, FrameData& out, bool additive);

    FrameData frame_;
    RenderStats stats_;
    RenderTimings timings_;
    bool buildsFrames_ = true;
    std::vector<OverlayQuad> overlay_;
    std::vector<Candidate> candidates_;
    std::vector<Vec3> ribbon_;
    int viewportWidth_ = 1280;
    int viewportHeight_ = 720;
};

}  // namespace tovrel
