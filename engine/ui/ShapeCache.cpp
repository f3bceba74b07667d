/*
 * Draws UI shapes pixel by pixel from signed distances and keeps the uploaded textures for reuse.
 * texture() looks for a cached id and, on a miss, has make() fill an RGBA image and uploads it.
 * Rounded panels are drawn at their exact size and kept in a bounded list, most recently used
 * first; the other shapes share one square texture each, kept until forget().
 */
#include "engine/ui/ShapeCache.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"

namespace tovrel {

namespace {
// The edge fades over one pixel: distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float coverage(float signedDistance) { return std::clamp(0.5f - signedDistance, 0.0f, 1.0f); }

// Signed distance (pixels, negative inside) of a point to a triangle pointing up that fills the box.
float arrowUpDistance(float x, float y, float w, float h) {
    // Vertices: top centre, bottom left, bottom right (y down in the image).
    float ax = w * 0.5f, ay = h * 0.1f, bx = w * 0.1f, by = h * 0.9f, cx = w * 0.9f, cy = h * 0.9f;
    auto edge = [&](float x0, float y0, float x1, float y1) {
        float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
        return ((x - x0) * ey - (y - y0) * ex) / len;  // positive outside for clockwise order
    };
    float d1 = edge(ax, ay, cx, cy), d2 = edge(cx, cy, bx, by), d3 = edge(bx, by, ax, ay);
    // A point is inside only if it is inside all three edges, so the largest distance decides.
    return std::max({d1, d2, d3});
}
}  // namespace

std::vector<uint8_t> ShapeCache::make(UiShape shape, int w, int h, float radius, float ring) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            // A shape with no branch below keeps -1 and comes out fully opaque.
            float d = -1;
            if (shape == UiShape::Circle || shape == UiShape::Ring) {
                float R = std::min(fw, fh) * 0.5f;
                float dist = std::hypot(cx - fw * 0.5f, cy - fh * 0.5f);
                d = dist - R;
                if (shape == UiShape::Ring) {
                    // The hole's radius: with R 64 and ring 0.25 it is 48, and the max below cuts
                    // it out of the disc.
                    float inner = R * (1 - std::clamp(ring, 0.01f, 1.0f));
                    d = std::max(d, inner - dist);
                }
            } else if (shape == UiShape::Rounded) {
                // A radius above half the shorter side would make the corner arcs overlap.
                float r = std::clamp(radius, 0.0f, std::min(fw, fh) * 0.5f);
                float qx = std::abs(cx - fw * 0.5f) - (fw * 0.5f - r);
                float qy = std::abs(cy - fh * 0.5f) - (fh * 0.5f - r);
                float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                d = std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
            } else if (shape == UiShape::ArrowUp) {
                d = arrowUpDistance(cx, cy, fw, fh);
            } else if (shape == UiShape::ArrowDown) {
                d = arrowUpDistance(cx, fh - cy, fw, fh);
            } else if (shape == UiShape::ArrowLeft) {
                // Swapping the axes turns the arrow on its side; the factors rescale each
                // coordinate to the other side's length.
                d = arrowUpDistance(cy * fw / fh, cx * fh / fw, fw, fh);
            } else if (shape == UiShape::ArrowRight) {
                d = arrowUpDistance(cy * fw / fh, (fw - cx) * fh / fw, fw, fh);
            }
            px[(static_cast<size_t>(y) * w + x) * 4 + 3] = static_cast<uint8_t>(std::lround(coverage(d) * 255));
        }
    }
    return px;
}

unsigned ShapeCache::texture(RenderSystem& r, UiShape shape, int w, int h, float radius, float ring) {
    if (shape == UiShape::Rect || shape == UiShape::Unknown) return 0;
    if (shape == UiShape::Rounded) {
        w = std::clamp(w, 1, 4096);
        h = std::clamp(h, 1, 4096);
        // Radii are told apart in quarter pixels: 6.0 and 6.1 both give 24 and share a texture.
        const PanelKey key{w, h, static_cast<int>(std::lround(radius * 4))};
        for (auto it = panels_.begin(); it != panels_.end(); ++it)
            if (it->first == key) {
                panels_.splice(panels_.begin(), panels_, it);
                return it->second;
            }
        auto px = make(shape, w, h, radius, ring);
        unsigned id = r.createTexture(w, h, px.data());
        panels_.emplace_front(key, id);
        // Eviction destroys the texture least recently asked for, so ask for a panel's id again
        // rather than keeping it.
        if (panels_.size() > kMaxPanels) {
            r.destroyTexture(panels_.back().second);
            panels_.pop_back();
        }
        return id;
    }
    int q = shape == UiShape::Ring ? static_cast<int>(std::lround(std::clamp(ring, 0.01f, 1.0f) * 100)) : 0;
    // q is at most 100, so steps of 1000 keep the shapes' keys apart.
    const uint32_t key = static_cast<uint32_t>(shape) * 1000u + static_cast<uint32_t>(q);
    if (auto it = round_.find(key); it != round_.end()) return it->second;
    auto px = make(shape, kRoundSize, kRoundSize, 0, static_cast<float>(q) / 100.0f);
    unsigned id = r.createTexture(kRoundSize, kRoundSize, px.data());
    round_[key] = id;
    return id;
}

void ShapeCache::prepare(RenderSystem& r, const UiImage& image) {
    const UiShape shape = image.shapeKind();
    // Rounded is skipped because its texture depends on the panel's size, which is not known here.
    if (shape != UiShape::Rounded) texture(r, shape, kRoundSize, kRoundSize, 0, image.ringThickness);
}

// Needs the same RenderSystem that created the textures; later requests draw them anew.
void ShapeCache::forget(RenderSystem& r) {
    for (auto& [k, id] : round_) r.destroyTexture(id);
    for (auto& [k, id] : panels_) r.destroyTexture(id);
    round_.clear();
    panels_.clear();
}

}  // namespace tovrel
