#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

namespace {

// Each size of the glow is the one before it (the first: the bright part of the scene at half
// size) read at half its size and blurred both ways, by a nine-tap Gaussian read as five bilinear
// taps, every read clamped at the edges of the picture it reads. All of that is linear and
// splits by axis, so a size is a sum along x and then along y over the bright half-size picture;
// the weights of those sums are worked out here, once per window size, by making the same reads
// on the weights themselves. Two passes then make every size at once, from the scene at half size
// (a blit between its texels, no pass): along x four weights a read, along y a read for two rows.
constexpr int kBlurTaps = 5;
constexpr double kBlurOffsets[kBlurTaps] = {0, 1.3846153846, -1.3846153846, 3.2307692308, -3.2307692308};
constexpr double kBlurWeights[kBlurTaps] = {0.2270270270, 0.3162162162, 0.3162162162, 0.0702702703, 0.0702702703};
constexpr double kCentre[1] = {0};
constexpr double kWhole[1] = {1};

// What one output texel is made of: weights over consecutive bright texels from `first`.
struct Row {
    int first = 0;
    std::vector<double> w;
};
using Rows = std::vector<Row>;

void addScaled(Row& out, const Row& in, double s) {
    if (s == 0 || in.w.empty()) return;
    if (out.w.empty()) {
        out.first = in.first;
        out.w.assign(in.w.size(), 0.0);
    }
    const int lo = std::min(out.first, in.first);
    const int hi = std::max(out.first + static_cast<int>(out.w.size()), in.first + static_cast<int>(in.w.size()));
    if (lo != out.first || hi != out.first + static_cast<int>(out.w.size())) {
        std::vector<double> grown(static_cast<size_t>(hi - lo), 0.0);
        std::copy(out.w.begin(), out.w.end(), grown.begin() + (out.first - lo));
        out.w.swap(grown);
        out.first = lo;
    }
    for (size_t k = 0; k < in.w.size(); ++k) out.w[static_cast<size_t>(in.first - out.first) + k] += s * in.w[k];
}

// `n` texels read from `in` as a pass reads its source: at each offset (in output texels) from
// the output texel's centre, bilinear, clamped at the source's edges.
Rows resample(const Rows& in, int n, const double* offsets, const double* weights, int taps) {
    const int src = static_cast<int>(in.size());
    Rows out(static_cast<size_t>(n));
    for (int m = 0; m < n; ++m)
        for (int t = 0; t < taps; ++t) {
            const double p = (m + 0.5 + offsets[t]) * src / n - 0.5;
            const double i0 = std::floor(p);
            const double f = p - i0;
            const int a = std::clamp(static_cast<int>(i0), 0, src - 1);
            const int b = std::clamp(static_cast<int>(i0) + 1, 0, src - 1);
            addScaled(out[static_cast<size_t>(m)], in[static_cast<size_t>(a)], weights[t] * (1 - f));
            addScaled(out[static_cast<size_t>(m)], in[static_cast<size_t>(b)], weights[t] * f);
        }
    return out;
}

Rows identity(int n) {
    Rows r(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) r[static_cast<size_t>(k)] = {k, {1.0}};
    return r;
}

int widest(const Rows& rows) {
    size_t most = 1;
    for (const Row& r : rows) most = std::max(most, r.w.size());
    return static_cast<int>(most);
}

// Row `r` as `taps` weights from a first texel that keeps every read inside the `n` bright texels,
// then zeros to a multiple of four; the first texel goes into the column's top texel.
std::vector<double> placeRow(const Row& r, int taps, int n, Vec4* column) {
    const int start = std::clamp(r.first, 0, std::max(n - taps, 0));
    column[0] = Vec4(static_cast<float>(start), 0, 0, 0);
    std::vector<double> w(static_cast<size_t>((taps + 3) / 4 * 4), 0.0);
    for (int t = 0; t < taps; ++t) {
        const int k = start + t - r.first;
        if (k >= 0 && k < static_cast<int>(r.w.size())) w[static_cast<size_t>(t)] = r.w[static_cast<size_t>(k)];
    }
    return w;
}

// Along x a texel holds the weights of four texels in turn.
void writeQuads(const Row& r, int taps, int n, Vec4* column, size_t stride) {
    const std::vector<double> w = placeRow(r, taps, n, column);
    for (size_t q = 0; q < w.size() / 4; ++q)
        column[(q + 1) * stride] = Vec4(static_cast<float>(w[4 * q]), static_cast<float>(w[4 * q + 1]),
                                        static_cast<float>(w[4 * q + 2]), static_cast<float>(w[4 * q + 3]));
}

// Along y two neighbouring rows are read as one: a bilinear read between them, as far from the
// first as the second's share of their weight, gives the same sum. A texel holds two such pairs
// (offset from the first row, weight).
void writePairs(const Row& r, int taps, int n, Vec4* column, size_t stride) {
    const std::vector<double> w = placeRow(r, taps, n, column);
    const auto pair = [&w](size_t k, float& offset, float& weight) {
        const double sum = w[k] + w[k + 1];
        offset = static_cast<float>(static_cast<double>(k) + (sum > 0 ? w[k + 1] / sum : 0.0));
        weight = static_cast<float>(sum);
    };
    for (size_t q = 0; q < w.size() / 4; ++q) {
        Vec4& t = column[(q + 1) * stride];
        pair(4 * q, t.x, t.y);
        pair(4 * q + 2, t.z, t.w);
    }
}

GLuint floatTable(int w, int h, const std::vector<Vec4>& texels) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, texels.data());
    // Read with texelFetch; a float texture must not ask for filtering to be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

}  // namespace

void Impl::buildGlowTables(int w, int h) {
    GlowLayout& g = glowLayout;
    g = {};
    int bw = w, bh = h;
    for (int i = 0; i < kBloomLevels; ++i) {
        bw = std::max(bw / 2, 1);
        bh = std::max(bh / 2, 1);
        g.start[i] = g.stripWidth;
        g.width[i] = bw;
        g.height[i] = bh;
        g.stripWidth += bw;
    }
    g.brightWidth = g.width[0];
    g.brightHeight = g.height[0];
    Rows xs[kBloomLevels], ys[kBloomLevels];
    xs[0] = resample(identity(g.brightWidth), g.brightWidth, kBlurOffsets, kBlurWeights, kBlurTaps);
    ys[0] = resample(identity(g.brightHeight), g.brightHeight, kBlurOffsets, kBlurWeights, kBlurTaps);
    for (int i = 1; i < kBloomLevels; ++i) {
        xs[i] = resample(xs[i - 1], g.width[i], kBlurOffsets, kBlurWeights, kBlurTaps);
        ys[i] = resample(resample(ys[i - 1], g.height[i], kCentre, kWhole, 1), g.height[i], kBlurOffsets,
                         kBlurWeights, kBlurTaps);
    }
    int mostQuadsX = 0;
    for (int i = 0; i < kBloomLevels; ++i) {
        g.tapsX[i] = std::min(widest(xs[i]), g.brightWidth);
        g.tapsY[i] = std::min(widest(ys[i]), g.brightHeight);
        g.quadsX[i] = (g.tapsX[i] + 3) / 4;
        g.quadsY[i] = (g.tapsY[i] + 3) / 4;
        mostQuadsX = std::max(mostQuadsX, g.quadsX[i]);
        g.blockY = std::max(g.blockY, g.quadsY[i] + 1);
    }
    // x: a column per strip column, its first texel in row 0 and its weights below.
    const size_t sw = static_cast<size_t>(g.stripWidth);
    std::vector<Vec4> tx(sw * static_cast<size_t>(mostQuadsX + 1), Vec4(0));
    for (int i = 0; i < kBloomLevels; ++i)
        for (int m = 0; m < g.width[i]; ++m) {
            const size_t col = static_cast<size_t>(g.start[i] + m);
            writeQuads(xs[i][static_cast<size_t>(m)], g.tapsX[i], g.brightWidth, &tx[col], sw);
        }
    // y: a column per output row, a block of rows per size.
    const size_t bh0 = static_cast<size_t>(g.brightHeight);
    std::vector<Vec4> ty(bh0 * static_cast<size_t>(g.blockY * kBloomLevels), Vec4(0));
    for (int i = 0; i < kBloomLevels; ++i)
        for (int m = 0; m < g.height[i]; ++m) {
            const size_t at = static_cast<size_t>(i * g.blockY) * bh0 + static_cast<size_t>(m);
            writePairs(ys[i][static_cast<size_t>(m)], g.tapsY[i], g.brightHeight, &ty[at], bh0);
        }
    glowWeightsX = floatTable(g.stripWidth, mostQuadsX + 1, tx);
    glowWeightsY = floatTable(g.brightHeight, g.blockY * kBloomLevels, ty);
}

void Impl::fullscreen() {
    glBindVertexArray(emptyVao);
    drawArrays(0, 3);
}

// Resolve, halve, then the glow: every size along x from the half-size scene, then along y.
void Impl::drawGlow(const FrameData& f) {
    const int w = f.viewportWidth, h = f.viewportHeight;
    const GlowLayout& g = glowLayout;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Each half-size texel the scene read between its four texels, as every glow term reads it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, half.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, g.brightWidth, g.brightHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glViewport(0, 0, g.stripWidth, g.brightHeight);
    const auto pass = [this](const Target& into, GLuint weights, GLuint source) {
        glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, weights);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        fullscreen();
    };

    glUseProgram(glowRowsProg);
    glUniform1f(rowsThreshold, f.look.bloomThreshold);
    glUniform4i(rowsStart, g.start[0], g.start[1], g.start[2], g.start[3]);
    glUniform4i(rowsTaps, g.tapsX[0], g.tapsX[1], g.tapsX[2], g.tapsX[3]);
    glUniform1i(rowsLast, g.brightWidth - 1);
    pass(glowRows, glowWeightsX, half.tex);

    glUseProgram(glowColumnsProg);
    glUniform4i(columnsStart, g.start[0], g.start[1], g.start[2], g.start[3]);
    glUniform4i(columnsQuads, g.quadsY[0], g.quadsY[1], g.quadsY[2], g.quadsY[3]);
    glUniform4i(columnsHeight, g.height[0], g.height[1], g.height[2], g.height[3]);
    glUniform1i(columnsBlock, g.blockY);
    glUniform2f(columnsRowsSize, static_cast<float>(g.stripWidth), static_cast<float>(g.brightHeight));
    pass(glow, glowWeightsY, glowRows.tex);
}

// Composite and tone map into the final picture.
void Impl::composite(const FrameData& f) {
    const int w = f.viewportWidth, h = f.viewportHeight;
    const GlowLayout& g = glowLayout;
    glBindFramebuffer(GL_FRAMEBUFFER, finalTarget.fbo);
    glViewport(0, 0, w, h);
    glUseProgram(compositeProg);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow.tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolved.tex);
    const auto f4 = [](const int* v) {
        return Vec4(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                    static_cast<float>(v[3]));
    };
    const Vec4 gx = f4(g.start), gw = f4(g.width), gh = f4(g.height);
    glUniform2f(compGlowSize, static_cast<float>(g.stripWidth), static_cast<float>(g.brightHeight));
    glUniform4f(compGlowX, gx.x, gx.y, gx.z, gx.w);
    glUniform4f(compGlowW, gw.x, gw.y, gw.z, gw.w);
    glUniform4f(compGlowH, gh.x, gh.y, gh.z, gh.w);
    glUniform1f(compBloomIntensity, f.look.bloomIntensity);
    glUniform1f(compExposure, f.look.exposure);
    glUniform1f(compVignette, f.look.vignette);
    glUniform1f(compAspect, static_cast<float>(w) / static_cast<float>(h));
    fullscreen();
}

}  // namespace tovrel
