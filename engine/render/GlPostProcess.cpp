#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

void Impl::fullscreen() {
    glBindVertexArray(emptyVao);
    drawArrays(0, 3);
}

void Impl::blurInto(Target& dst, Target& tmp, GLuint srcTex) {
    glUseProgram(blurProg);
    glViewport(0, 0, tmp.w, tmp.h);
    glBindFramebuffer(GL_FRAMEBUFFER, tmp.fbo);
    glBindTexture(GL_TEXTURE_2D, srcTex);
    glUniform2f(blurStep, 1.0f / static_cast<float>(tmp.w), 0);
    fullscreen();
    glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    glBindTexture(GL_TEXTURE_2D, tmp.tex);
    glUniform2f(blurStep, 0, 1.0f / static_cast<float>(dst.h));
    fullscreen();
}

// Resolve, then the glow: bright parts, blurred at four sizes.
void Impl::drawGlow(const FrameData& f) {
    const int w = f.viewportWidth, h = f.viewportHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(brightProg);
    glUniform1f(brightThreshold, f.look.bloomThreshold);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA[0].fbo);
    glViewport(0, 0, bloomA[0].w, bloomA[0].h);
    glBindTexture(GL_TEXTURE_2D, resolved.tex);
    fullscreen();
    blurInto(bloomA[0], bloomB[0], bloomA[0].tex);
    for (int i = 1; i < kBloomLevels; ++i) blurInto(bloomA[i], bloomB[i], bloomA[i - 1].tex);
}

// Composite and tone map into the final picture.
void Impl::composite(const FrameData& f) {
    const int w = f.viewportWidth, h = f.viewportHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, finalTarget.fbo);
    glViewport(0, 0, w, h);
    glUseProgram(compositeProg);
    const GLuint texs[] = {resolved.tex, bloomA[0].tex, bloomA[1].tex, bloomA[2].tex, bloomA[3].tex};
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, texs[i]);
    }
    glUniform1f(compBloomIntensity, f.look.bloomIntensity);
    glUniform1f(compExposure, f.look.exposure);
    glUniform1f(compVignette, f.look.vignette);
    glUniform1f(compAspect, static_cast<float>(w) / static_cast<float>(h));
    fullscreen();
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace tovrel
