#include "engine/render/GlShaders.h"
#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

namespace {

GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {glsl::kHeader, src};
    glShaderSource(s, 2, parts, nullptr);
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

GLuint link(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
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

}  // namespace

bool Impl::buildPrograms(std::string& error) {
    meshProg = link(glsl::kMeshVertex, glsl::kMeshFragment, error);
    effectProg = link(glsl::kEffectVertex, glsl::kEffectFragment, error);
    bgProg = link(glsl::kFullscreenVertex, glsl::kBackgroundFragment, error);
    brightProg = link(glsl::kFullscreenVertex, glsl::kBrightFragment, error);
    blurProg = link(glsl::kFullscreenVertex, glsl::kBlurFragment, error);
    compositeProg = link(glsl::kFullscreenVertex, glsl::kCompositeFragment, error);
    overlayProg = link(glsl::kOverlayVertex, glsl::kOverlayFragment, error);
    if (!meshProg || !effectProg || !bgProg || !brightProg || !blurProg || !compositeProg || !overlayProg) {
        error = "shader build failed: " + error;
        return false;
    }
    auto u = [&](const char* n) { return glGetUniformLocation(meshProg, n); };
    mu = {u("uViewProj"), u("uCamPos"),   u("uPointCount"), u("uPointPos"), u("uPointColor"),
          u("uDirDir"),   u("uDirColor"), u("uSky"),        u("uGround"),   u("uFogColor"),
          u("uFog"),      u("uAdditive"), u("uPulled")};
    glUseProgram(meshProg);
    glUniform1i(u("uVertices"), kPulledUnit);
    glUseProgram(0);
    effViewProj = glGetUniformLocation(effectProg, "uViewProj");
    effBillboard = glGetUniformLocation(effectProg, "uBillboard");
    effAdditive = glGetUniformLocation(effectProg, "uAdditive");
    effBoost = glGetUniformLocation(effectProg, "uBoost");
    bgColor = glGetUniformLocation(bgProg, "uColor");
    bgAspect = glGetUniformLocation(bgProg, "uAspect");
    brightThreshold = glGetUniformLocation(brightProg, "uThreshold");
    blurStep = glGetUniformLocation(blurProg, "uStep");
    compBloomIntensity = glGetUniformLocation(compositeProg, "uBloomIntensity");
    compExposure = glGetUniformLocation(compositeProg, "uExposure");
    compVignette = glGetUniformLocation(compositeProg, "uVignette");
    compAspect = glGetUniformLocation(compositeProg, "uAspect");
    overlayScreen = glGetUniformLocation(overlayProg, "uScreen");
    const auto sampler = [](GLuint prog, const char* name, GLint unit) {
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, name), unit);
    };
    sampler(brightProg, "uSource", 0);
    sampler(blurProg, "uSource", 0);
    const char* composed[] = {"uScene", "uBloom0", "uBloom1", "uBloom2", "uBloom3"};
    for (GLint i = 0; i < 5; ++i) sampler(compositeProg, composed[i], i);
    sampler(overlayProg, "uTexture", 0);
    glUseProgram(0);
    return true;
}

}  // namespace tovrel
