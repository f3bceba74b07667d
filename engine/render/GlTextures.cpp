/*
 * Keeps the RGBA8 textures that callers know by TextureId and reads the finished picture back.
 * createTexture stores the GL name and the size under a new id; updateTexture and destroyTexture
 * look that id up, and an update relies on the stored size. readPixels works from finalTarget
 * instead, so it returns an empty vector and a 0 x 0 size until that target exists.
 */
#include <cstring>

#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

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
    // Ids come from a counter rather than from GL, whose texture names can be reused after
    // deletion.
    const TextureId id = g.nextTexture++;
    g.textures[id] = t;
    g.textureSizes[id] = {width, height};
    return id;
}

bool GlRenderer::updateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
    Impl& g = *impl_;
    auto it = g.textures.find(id);
    // The id is checked first, because operator[] on textureSizes would add an entry for an
    // unknown one. The size must match since the upload below rewrites the existing storage.
    if (it == g.textures.end() || g.textureSizes[id] != std::make_pair(width, height) || !rgba) return false;
    glBindTexture(GL_TEXTURE_2D, it->second);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

void GlRenderer::destroyTexture(TextureId id) {
    Impl& g = *impl_;
    auto it = g.textures.find(id);
    if (it == g.textures.end()) return;
    glDeleteTextures(1, &it->second);
    g.textures.erase(it);
    g.textureSizes.erase(id);
}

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
    // Swaps rows from both ends towards the middle: with height 5, row 0 with 4 and 1 with 3,
    // while row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

}  // namespace tovrel
