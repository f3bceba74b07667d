/*
 * Turns the overlay quads into one vertex buffer, six vertices each, and paints them blended in
 * list order. Quads are not sorted by texture, since later ones must cover earlier ones.
 */
#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

// The screen's quads over the picture, one draw per run of quads with the same texture.
void Impl::drawOverlay(const FrameData& f) {
    if (f.overlay.empty()) return;
    const int w = f.viewportWidth, h = f.viewportHeight;
    overlayVerts.clear();
    for (const OverlayQuad& q : f.overlay) {
        const Vec4 c = q.color.vec();
        // The v axis is flipped: uvMin.y belongs to the quad's top edge.
        const OverlayVertex bl{{q.min.x, q.min.y}, {q.uvMin.x, q.uvMax.y}, c};
        const OverlayVertex tl{{q.min.x, q.max.y}, {q.uvMin.x, q.uvMin.y}, c};
        const OverlayVertex tr{{q.max.x, q.max.y}, {q.uvMax.x, q.uvMin.y}, c};
        const OverlayVertex br{{q.max.x, q.min.y}, {q.uvMax.x, q.uvMax.y}, c};
        overlayVerts.insert(overlayVerts.end(), {bl, tl, tr, bl, tr, br});
    }
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.75, not 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProg);
    glUniform2f(overlayScreen, static_cast<float>(w), static_cast<float>(h));
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVerts.size() * sizeof(OverlayVertex)),
                 overlayVerts.data(), GL_STREAM_DRAW);
    size_t start = 0;
    // Runs one step past the end to flush the last run: textures A, A, B draw vertices 0-11 at i =
    // 2 and 12-17 at i = 3.
    for (size_t i = 1; i <= f.overlay.size(); ++i) {
        if (i < f.overlay.size() && f.overlay[i].texture == f.overlay[start].texture) continue;
        auto it = textures.find(f.overlay[start].texture);
        glBindTexture(GL_TEXTURE_2D, it == textures.end() ? whiteTex : it->second);
        drawArrays(static_cast<GLint>(start * 6), static_cast<GLsizei>((i - start) * 6));
        start = i;
    }
    glDisable(GL_BLEND);
}

}  // namespace tovrel
