/*
 * Implements the renderer calls without drawing: it tracks texture ids and sizes, ignores the
 * pixels, and reports a draw call count worked out from the frame.
 */
#include "engine/render/NullRenderer.h"

namespace tovrel {

TextureId NullRenderer::createTexture(int width, int height, const uint8_t*) {
    if (width <= 0 || height <= 0) return 0;
    const TextureId id = next_++;
    textures_[id] = {width, height};
    return id;
}

bool NullRenderer::updateTexture(TextureId id, int width, int height, const uint8_t*) {
    auto it = textures_.find(id);
    // Succeeds only for a known id and the exact size given at creation.
    return it != textures_.end() && it->second == std::make_pair(width, height);
}

void NullRenderer::destroyTexture(TextureId id) { textures_.erase(id); }

void NullRenderer::draw(const FrameData& frame, RenderStats& stats) {
    stats.drawCalls = drawCallsFor(frame);
}

}  // namespace tovrel
