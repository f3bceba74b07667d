/*
 * Creates, sizes, frees and presents the GL render targets. fitTargets compares the requested size
 * with sizeW and sizeH and, when they differ, has buildTargets drop everything and make the
 * multisampled framebuffer, the resolved and final textures, and the glow buffers sized by
 * glowLayout. present copies the final picture to the window, so the targets must be built first.
 * These functions change the current GL bindings and do not restore them.
 */
#include <algorithm>
#include <string>

#include "engine/render/detail/GlRendererImpl.h"
#include "engine/services/Log.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

// Sizes are raised to at least 1, so a 0 x 300 request gives a 1 x 300 texture. The new texture
// and framebuffer stay bound on return, and checking completeness is left to the caller.
Target Impl::makeTarget(int w, int h, GLenum internal, GLenum format, GLenum type) {
    Target t;
    t.w = std::max(w, 1);
    t.h = std::max(h, 1);
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, t.w, t.h, 0, format, type, nullptr);
    // GL's default minifying filter expects mipmaps; with only level 0 here, the texture would be
    // incomplete for sampling without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    return t;
}

void Impl::freeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.tex) glDeleteTextures(1, &t.tex);
    t = {};
}

void Impl::freeTargets() {
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    msFbo = msColor = msDepth = 0;
    freeTarget(resolved);
    freeTarget(finalTarget);
    freeTarget(half);
    freeTarget(glowRows);
    freeTarget(glow);
    GLuint tables[] = {glowWeightsX, glowWeightsY};
    glDeleteTextures(2, tables);
    glowWeightsX = glowWeightsY = 0;
    // 0 x 0 matches no real size, so after a build that stopped early the next fitTargets tries
    // again.
    sizeW = sizeH = 0;
}

bool Impl::buildTargets(int w, int h) {
    freeTargets();
    samples = std::min(wantedSamples, maxSamples);
    // One sample is no multisampling, so a wish for 1 becomes 0, while 4 with a maximum of 2
    // becomes 2.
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
        if (samples == 0) return false;
        log::info("Multisampling unavailable; drawing without it");
        // With the wish at 0 the repeated call computes samples as 0, so this recurses only once;
        // its freeTargets call releases the incomplete framebuffer.
        wantedSamples = 0;
        return buildTargets(w, h);
    }
    resolved = makeTarget(w, h, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    finalTarget = makeTarget(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    buildGlowTables(w, h);
    half = makeTarget(glowLayout.brightWidth, glowLayout.brightHeight, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    glowRows = makeTarget(glowLayout.stripWidth, glowLayout.brightHeight, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    glow = makeTarget(glowLayout.stripWidth, glowLayout.brightHeight, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    sizeW = w;
    sizeH = h;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool Impl::fitTargets(int w, int h) {
    if (w == sizeW && h == sizeH) return true;
    if (buildTargets(w, h)) return true;
    log::info("Cannot make the render buffers for " + std::to_string(w) + "x" + std::to_string(h));
    return false;
}

// The finished picture to the window (kept for screenshots as well).
void Impl::present(int w, int h) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finalTarget.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace tovrel
