/*
 * Draws a round icon pixel by pixel. Each pixel centre is mapped onto a 256-unit canvas, its
 * distance from the middle picks a glow colour, and a ball is then blended over that glow. Both
 * colours come from ramp, which finds the two gradient stops around a position and lets mix
 * interpolate between them.
 */
#include "app/Icon.h"

#include <algorithm>
#include <cmath>

namespace tovrel {
namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A gradient of (offset, colour) stops, like the SVG's.
template <size_t N>
Rgba ramp(const std::pair<float, Rgba> (&stops)[N], float t) {
    // Stops must be in rising order. Positions before the first or after the last stop take the
    // end colour, and the loop reaches stop i only when t is past stop i - 1, so the divisor is
    // never zero.
    if (t <= stops[0].first) return stops[0].second;
    for (size_t i = 1; i < N; ++i)
        if (t <= stops[i].first)
            return mix(stops[i - 1].second, stops[i].second,
                       (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first));
    return stops[N - 1].second;
}

}  // namespace

std::vector<std::uint8_t> sphereIconPixels(int size) {
    // The SVG's geometry on its 256-unit canvas.
    static const std::pair<float, Rgba> glow[] = {{0.30f, {0.18f, 0.55f, 1.0f, 0.85f}},
                                                  {0.55f, {0.04f, 0.36f, 1.0f, 0.35f}},
                                                  {1.00f, {0.0f, 0.21f, 0.78f, 0.0f}}};
    static const std::pair<float, Rgba> ball[] = {{0.00f, {1.0f, 1.0f, 1.0f, 1.0f}},
                                                  {0.25f, {0.75f, 0.89f, 1.0f, 1.0f}},
                                                  {0.65f, {0.25f, 0.62f, 1.0f, 1.0f}},
                                                  {1.00f, {0.04f, 0.31f, 0.85f, 1.0f}}};
    std::vector<std::uint8_t> px(static_cast<size_t>(size) * size * 4);
    // Canvas units per pixel: size 64 gives 4, so the centre of pixel 0 lies at 2.
    const float unit = 256.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * unit, v = (static_cast<float>(y) + 0.5f) * unit;
            const float fromCentre = std::hypot(u - 128, v - 128);
            Rgba c = ramp(glow, fromCentre / 124.0f);
            if (fromCentre > 124) c.a = 0;
            // The ball over the glow, its edge softened over one pixel.
            const float cover = std::clamp((70.0f - fromCentre) / unit + 0.5f, 0.0f, 1.0f);
            // At size 64, cover falls from 1 at distance 68 to 0 at 72. Skipping zero also keeps
            // the divisor a above zero where the glow is transparent too.
            if (cover > 0) {
                Rgba b = ramp(ball, std::hypot(u - 108, v - 104) / 92.0f);
                // The ball is opaque, so cover is its whole weight. Cover 0.5 over a glow alpha of
                // 0.6 gives 0.8; dividing by it keeps the colours unmultiplied by alpha.
                const float a = cover + c.a * (1 - cover);
                c = {(b.r * cover + c.r * c.a * (1 - cover)) / a, (b.g * cover + c.g * c.a * (1 - cover)) / a,
                     (b.b * cover + c.b * c.a * (1 - cover)) / a, a};
            }
            std::uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
    }
    return px;
}

}  // namespace tovrel
