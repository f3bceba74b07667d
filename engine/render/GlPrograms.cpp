/*
 * Builds the renderer's shader programs and looks up the uniforms its passes set. buildPrograms()
 * gets each program from linkKept(), which tries the binaries kept on disk by ProgramCache and
 * otherwise compiles and links the sources, then stores the result. Failure travels as a program
 * name of 0 with the log appended to one shared string, so all programs are tried before the build
 * is refused. A GL context must be current throughout, as even the cache's constructor queries the
 * driver.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/render/GlShaders.h"
#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

namespace {

// Shaders and programs report failure the same way: a status, then a log to read before the
// object is let go.
template <class GetIv, class GetLog, class Delete>
GLuint checked(GLuint object, GLenum status, GetIv getIv, GetLog getLog, Delete del, std::string& error) {
    GLint ok = 0;
    getIv(object, status, &ok);
    if (ok) return object;
    // A longer log is cut to fit; GL ends it with a zero either way.
    char buf[2048];
    getLog(object, sizeof buf, nullptr, buf);
    error += buf;
    del(object);
    return 0;
}

GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    // GL joins the strings in order, so the shared header precedes each shader's own text. Null
    // lengths mean both end in a zero.
    const char* parts[] = {glsl::kHeader, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    return checked(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, error);
}

GLuint link(const char* vs, const char* fs, std::string& error, bool keepBinary) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    // Tested only after both compiles, so the error text holds the logs of both stages.
    if (!v || !f) {
        // The one that did compile is not needed either (deleting 0 does nothing).
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
#ifndef __EMSCRIPTEN__
    // The hint takes effect at the next link, so it must come before glLinkProgram; it asks the
    // driver to keep the binary available for ProgramCache::save().
    if (keepBinary) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
    (void)keepBinary;
#endif
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them when the program itself is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    return checked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, error);
}

#ifndef __EMSCRIPTEN__
// Compiled programs kept between starts in the user's cache folder, so a second start shows its
// first frame without compiling: the driver hands back what it linked, filed under its vendor,
// renderer and version and the program's sources. A driver that offers no binary format, or
// rejects a kept binary (an update, another GPU), has the program compiled as ever, and the new
// binary replaces the old. The browser build always compiles.
class ProgramCache {
public:
    // Returning early leaves dir_ empty, and that is what on() reports as a cache switched off.
    ProgramCache() {
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        // The entry points are tested as pointers too, since calling one the driver did not supply
        // would crash.
        if (formats <= 0 || !glProgramBinary || !glGetProgramBinary) return;
        std::filesystem::path base;
        // A variable that is set but empty counts as unset. With only HOME=/home/user the folder
        // is /home/user/.cache/tovrel/programs.
        if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
            base = xdg;
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            base = std::filesystem::path(home) / ".cache";
        } else {
            return;
        }
        dir_ = base / "tovrel" / "programs";
        for (GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
            const auto* text = reinterpret_cast<const char*>(glGetString(what));
            // glGetString may return null, which must not reach the string.
            driver_ += text ? text : "?";
            driver_ += '\n';
        }
    }
    bool on() const { return !dir_.empty(); }

    // Reads what save() wrote: the format number, then the binary up to the end of the file. A
    // missing, short or rejected file gives 0, which sends linkKept() on to compile.
    GLuint load(const char* vs, const char* fs) const {
        std::ifstream in(fileFor(vs, fs), std::ios::binary);
        if (!in) return 0;
        GLenum format = 0;
        if (!in.read(reinterpret_cast<char*>(&format), sizeof format)) return 0;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return 0;
        GLuint p = glCreateProgram();
        glProgramBinary(p, format, bytes.data(), static_cast<GLsizei>(bytes.size()));
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) return p;
        glDeleteProgram(p);
        // An unknown format raises a GL error besides failing the link status; the queue is
        // emptied so that a later check does not take it for its own.
        while (glGetError() != GL_NO_ERROR) {
        }
        return 0;
    }

    // Written beside and moved into place, so a start never reads half a file.
    void save(GLuint p, const char* vs, const char* fs) const {
        GLint length = 0;
        glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
        if (length <= 0) return;
        std::vector<char> bytes(static_cast<std::size_t>(length));
        GLenum format = 0;
        GLsizei written = 0;
        glGetProgramBinary(p, length, &written, &format, bytes.data());
        if (written <= 0) return;
        // The error code keeps the filesystem calls from throwing. A folder that could not be made
        // shows up as a failed stream below, and the only cost is compiling again next time.
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        const std::filesystem::path file = fileFor(vs, fs);
        std::filesystem::path part = file;
        part += ".part";
        {
            // The inner block closes the file before the rename moves it.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(&format), sizeof format);
            out.write(bytes.data(), written);
            if (!out) return;
        }
        // Replaces an older file of the same name, such as a binary the driver has just rejected.
        std::filesystem::rename(part, file, ec);
        if (ec) std::filesystem::remove(part, ec);
    }

private:
    // The name itself is the validity check: a changed driver string, header or source leads to
    // another file, and the old one is simply no longer found.
    std::filesystem::path fileFor(const char* vs, const char* fs) const {
        // FNV-1a over everything that decides the binary.
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const char* text) {
            for (const char* c = text; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
            // Marks the end of each text with a byte that UTF-8 never uses, so "ab" then "c"
            // hashes differently from "a" then "bc".
            h = (h ^ 0xffu) * 1099511628211ull;
        };
        mix(driver_.c_str());
        mix(glsl::kHeader);
        mix(vs);
        mix(fs);
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
        return dir_ / name;
    }

    std::filesystem::path dir_;
    std::string driver_;
};
#else
// Stands in for the class above so that linkKept() compiles unchanged; with on() false its load()
// and save() are not reached.
struct ProgramCache {
    bool on() const { return false; }
    GLuint load(const char*, const char*) const { return 0; }
    void save(GLuint, const char*, const char*) const {}
};
#endif

// The binary hint is requested only when there is a cache to save into, and a failed link is never
// stored.
GLuint linkKept(const ProgramCache& cache, const char* vs, const char* fs, std::string& error) {
    if (!cache.on()) return link(vs, fs, error, false);
    if (GLuint p = cache.load(vs, fs)) return p;
    GLuint p = link(vs, fs, error, true);
    if (p) cache.save(p, vs, fs);
    return p;
}

}  // namespace

bool Impl::buildPrograms(std::string& error) {
    // One cache serves all the programs, so the driver is queried and the folder chosen once.
    const ProgramCache cache;
    meshProg = linkKept(cache, glsl::kMeshVertex, glsl::kMeshFragment, error);
    effectProg = linkKept(cache, glsl::kEffectVertex, glsl::kEffectFragment, error);
    bgProg = linkKept(cache, glsl::kFullscreenVertex, glsl::kBackgroundFragment, error);
    glowRowsProg = linkKept(cache, glsl::kFullscreenVertex, glsl::kGlowRowsFragment, error);
    glowColumnsProg = linkKept(cache, glsl::kFullscreenVertex, glsl::kGlowColumnsFragment, error);
    compositeProg = linkKept(cache, glsl::kFullscreenVertex, glsl::kCompositeFragment, error);
    overlayProg = linkKept(cache, glsl::kOverlayVertex, glsl::kOverlayFragment, error);
    if (!meshProg || !effectProg || !bgProg || !glowRowsProg || !glowColumnsProg || !compositeProg || !overlayProg) {
        error = "shader build failed: " + error;
        return false;
    }
    auto u = [&](const char* n) { return glGetUniformLocation(meshProg, n); };
    // Filled by position, so the names must stay in the order of the struct's fields. A uniform
    // the linked program does not use gives -1, which the glUniform calls ignore.
    mu = {u("uViewProj"), u("uCamPos"),   u("uPointCount"), u("uPointPos"), u("uPointColor"),
          u("uDirDir"),   u("uDirColor"), u("uSky"),        u("uGround"),   u("uFogColor"),
          u("uFog"),      u("uAdditive"), u("uPulled")};
    // glUniform writes to the program in use, and the value stays with that program. The unit is
    // the one preparePulled() binds the vertex texture to.
    glUseProgram(meshProg);
    glUniform1i(u("uVertices"), kPulledUnit);
    glUseProgram(0);
    effViewProj = glGetUniformLocation(effectProg, "uViewProj");
    effBillboard = glGetUniformLocation(effectProg, "uBillboard");
    effAdditive = glGetUniformLocation(effectProg, "uAdditive");
    effBoost = glGetUniformLocation(effectProg, "uBoost");
    bgColor = glGetUniformLocation(bgProg, "uColor");
    bgAspect = glGetUniformLocation(bgProg, "uAspect");
    bgBackdrop = glGetUniformLocation(bgProg, "uBackdrop");
    bgRidge = glGetUniformLocation(bgProg, "uRidge");
    bgSkyTop = glGetUniformLocation(bgProg, "uSkyTop");
    bgSkyHorizon = glGetUniformLocation(bgProg, "uSkyHorizon");
    bgSkyBottom = glGetUniformLocation(bgProg, "uSkyBottom");
    bgStarColor = glGetUniformLocation(bgProg, "uStarColor");
    bgRidgeColor = glGetUniformLocation(bgProg, "uRidgeColor");
    rowsThreshold = glGetUniformLocation(glowRowsProg, "uThreshold");
    rowsStart = glGetUniformLocation(glowRowsProg, "uStart");
    rowsTaps = glGetUniformLocation(glowRowsProg, "uTaps");
    rowsLast = glGetUniformLocation(glowRowsProg, "uLast");
    columnsStart = glGetUniformLocation(glowColumnsProg, "uStart");
    columnsQuads = glGetUniformLocation(glowColumnsProg, "uQuads");
    columnsHeight = glGetUniformLocation(glowColumnsProg, "uHeight");
    columnsBlock = glGetUniformLocation(glowColumnsProg, "uBlock");
    columnsRowsSize = glGetUniformLocation(glowColumnsProg, "uRowsSize");
    compGlowSize = glGetUniformLocation(compositeProg, "uGlowSize");
    compGlowX = glGetUniformLocation(compositeProg, "uGlowX");
    compGlowW = glGetUniformLocation(compositeProg, "uGlowW");
    compGlowH = glGetUniformLocation(compositeProg, "uGlowH");
    compBloomIntensity = glGetUniformLocation(compositeProg, "uBloomIntensity");
    compExposure = glGetUniformLocation(compositeProg, "uExposure");
    compVignette = glGetUniformLocation(compositeProg, "uVignette");
    compAspect = glGetUniformLocation(compositeProg, "uAspect");
    overlayScreen = glGetUniformLocation(overlayProg, "uScreen");
    // Sampler units are set once here and must match the units the passes bind: drawGlow() puts
    // its weights and composite() the glow on unit 1, with the source picture on unit 0.
    const auto sampler = [](GLuint prog, const char* name, GLint unit) {
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, name), unit);
    };
    sampler(glowRowsProg, "uHalf", 0);
    sampler(glowRowsProg, "uWeights", 1);
    sampler(glowColumnsProg, "uRows", 0);
    sampler(glowColumnsProg, "uWeights", 1);
    sampler(compositeProg, "uScene", 0);
    sampler(compositeProg, "uGlow", 1);
    sampler(overlayProg, "uTexture", 0);
    glUseProgram(0);
    return true;
}

}  // namespace tovrel
