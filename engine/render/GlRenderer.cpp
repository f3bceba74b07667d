/*
 * Builds the renderer's OpenGL objects, runs a frame's passes over them in a fixed order and frees
 * them again. init loads the GL functions, checks the version, builds programs, buffers and
 * textures, and sets ready last; until then draw and release return at once. The small draw
 * wrappers issue the GL calls and count them in draws, which draw resets before the first pass and
 * hands to the statistics after the last. The passes share the targets that fitTargets sizes, so
 * it has to succeed before they run. init, draw and release need a current GL context.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/render/Window.h"
#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

void Impl::release() {
    // Nothing to free before init has succeeded, and since ready is cleared at the end, a second
    // call does nothing.
    if (!ready) return;
    for (auto& [id, m] : meshes) freeMesh(m);
    meshes.clear();
    for (auto& [id, t] : textures) glDeleteTextures(1, &t);
    textures.clear();
    freeTargets();
    GLuint progs[] = {meshProg, effectProg, bgProg, glowRowsProg, glowColumnsProg, compositeProg, overlayProg};
    for (GLuint p : progs)
        if (p) glDeleteProgram(p);
    GLuint vaos[] = {emptyVao, effectVao, overlayVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {instanceVbo, effectVbo, effectIbo, overlayVbo};
    glDeleteBuffers(4, bufs);
    glDeleteTextures(1, &whiteTex);
    glDeleteTextures(1, &pulledTex);
    pulledSlots.clear();
    // The slots described places in the texture just deleted, so this bookkeeping has to go with
    // it.
    pulledCapacity = pulledUsed = 0;
    ready = false;
}

void Impl::drawArrays(GLint first, GLsizei count) {
    glDrawArrays(GL_TRIANGLES, first, count);
    ++draws;
}

void Impl::drawElements(GLsizei count, size_t firstIndex) {
    // With an element buffer bound, GL takes the pointer as a byte offset: firstIndex 6 becomes
    // 24.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(firstIndex * sizeof(uint32_t)));
    ++draws;
}

void Impl::drawElementsInstanced(GLsizei count, GLsizei instances) {
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, instances);
    ++draws;
}

// The window is a plain pointer that is not owned, so it has to outlive the renderer.
GlRenderer::GlRenderer(Window* window) : impl_(std::make_unique<Impl>()), window_(window) {}

// Defaulted here, where Impl is a complete type; unique_ptr could not delete it from the header
// alone.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::initialized() const { return impl_->ready; }

void GlRenderer::setSamples(int samples) {
    // A negative count becomes 0. No GL call is made, so this may run before init.
    impl_->wantedSamples = std::max(samples, 0);
    // No drawable viewport is 0 wide, so the remembered size no longer fits and the new count
    // reaches the targets at the next frame.
    impl_->sizeW = 0;
}

bool GlRenderer::init(std::string& error) {
    Impl& g = *impl_;
#ifdef __EMSCRIPTEN__
    constexpr int kNeedMinor = 0;  // WebGL 2 is GL ES 3.0
#else
    constexpr int kNeedMinor = 3;
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    // GLEW reports a missing GLX display under EGL even though the entry points loaded.
    if (status != GLEW_OK && !glGenVertexArrays) {
        error = std::string("cannot load OpenGL functions (") +
                reinterpret_cast<const char*>(glewGetErrorString(status)) + ")";
        return false;
    }
#endif
    // Empties the error queue, because glewInit can leave an error behind on a core context and a
    // later check would take it for its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // On the desktop 3.2 is refused while 3.3 and 4.0 pass; the minor number counts only when
    // major is 3.
    if (major < 3 || (major == 3 && minor < kNeedMinor)) {
        error =
            "the OpenGL driver offers " + std::to_string(major) + "." + std::to_string(minor) + ", the game needs 3." + std::to_string(kNeedMinor);
        return false;
    }
    if (!g.buildPrograms(error)) return false;

    glGenVertexArrays(1, &g.emptyVao);
    glGenBuffers(1, &g.instanceVbo);
    glGenTextures(1, &g.pulledTex);
    glActiveTexture(GL_TEXTURE0 + kPulledUnit);
    glBindTexture(GL_TEXTURE_2D, g.pulledTex);
    // Read by texelFetch alone: GL ES cannot filter 32-bit float textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Back to unit 0, or binding the white texture below would replace pulledTex on its own unit.
    glActiveTexture(GL_TEXTURE0);
    GLint maxRows = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxRows);
    // A slot's first texel travels as a float, exact up to 2^24.
    g.maxPulledTexels = std::min(static_cast<size_t>(std::max(maxRows, 0)) * kPulledWidth, size_t{1} << 24);

    glGenVertexArrays(1, &g.effectVao);
    glGenBuffers(1, &g.effectVbo);
    glGenBuffers(1, &g.effectIbo);
    glBindVertexArray(g.effectVao);
    // glVertexAttribPointer records the buffer bound at that moment, so the bind comes before the
    // pointers.
    glBindBuffer(GL_ARRAY_BUFFER, g.effectVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    // The index buffer binding is stored in the vertex array, so this must happen while effectVao
    // is still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.effectIbo);

    glGenVertexArrays(1, &g.overlayVao);
    glGenBuffers(1, &g.overlayVbo);
    glBindVertexArray(g.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glBindVertexArray(0);

    // The overlay shader multiplies texture by vertex colour, so a white texel leaves the colour
    // as it is.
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

void GlRenderer::prepare(Engine&) {
    if (!window_) return;
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    // A window with no area, as when minimised, leaves the last viewport size in place.
    if (w > 0 && h > 0) setViewportSize(w, h);
}

// The frame as its passes: the background and the scene into the multisampled HDR buffer, the
// glow, the composite with tone mapping, the overlay, then the window.
void GlRenderer::draw(const FrameData& f, RenderStats& stats) {
    Impl& g = *impl_;
    if (!g.ready) return;
    ++g.frameNo;
    // A failed fit skips the whole frame and leaves stats.drawCalls as it was.
    if (!g.fitTargets(f.viewportWidth, f.viewportHeight)) return;
    g.draws = 0;
    g.drawBackground(f);
    if (f.hasCamera) g.drawScene(f);
    g.drawGlow(f);
    g.composite(f);
    g.drawOverlay(f);
    if (window_) g.present(f.viewportWidth, f.viewportHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    stats.drawCalls = g.draws;
    // Runs on frames 120, 240 and so on, after the last pass, so nothing this frame draws with is
    // dropped under it.
    if (g.frameNo % 120 == 0) g.evict();
}

}  // namespace tovrel
