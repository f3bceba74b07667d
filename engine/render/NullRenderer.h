#pragma once
#include <unordered_map>

#include "engine/render/RenderSystem.h"

namespace tovrel {

// Headless backend: draws nothing. Register it as the RenderSystem: engine.aliasSystem<RenderSystem>(r).
// By default it builds no frames either, which a headless run does not need; with statistics on
// it builds every frame like the GL one and counts the draw calls that one makes.
class NullRenderer : public RenderSystem {
public:
    NullRenderer() { setBuildsFrames(false); }
    // For tests and tools that read stats(), lastFrame() or the overlay.
    void enableStatistics(bool on = true) { setBuildsFrames(on); }

    TextureId createTexture(int width, int height, const uint8_t* rgba) override;
    bool updateTexture(TextureId id, int width, int height, const uint8_t* rgba) override;
    void destroyTexture(TextureId id) override;
    size_t textureCount() const { return textures_.size(); }

protected:
    void draw(const FrameData& frame, RenderStats& stats) override;

private:
    std::unordered_map<TextureId, std::pair<int, int>> textures_;
    TextureId next_ = 1;
};

}  // namespace tovrel
