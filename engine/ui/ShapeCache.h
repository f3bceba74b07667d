#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/UiImage.h"

namespace tovrel {

class RenderSystem;

// The textures of the built-in image shapes: white masks with smooth edges. Round shapes are made
// once at a fixed size; rounded panels at their pixel size (the corner radius must stay crisp),
// the most recent few kept.
class ShapeCache {
public:
    static constexpr int kRoundSize = 256;
    static constexpr size_t kMaxPanels = 48;

    // 0 for "rect" and for unknown shapes (drawn as plain rectangles).
    unsigned texture(RenderSystem& r, UiShape shape, int widthPx, int heightPx, float radiusPx, float ringThickness);
    // Makes the texture of a shape whose size does not depend on the layout (all but panels) now,
    // so that showing it later costs nothing.
    void prepare(RenderSystem& r, const UiImage& image);
    // The texture's RGBA pixels, rows from the top (tests, and what texture() uploads).
    static std::vector<uint8_t> make(UiShape shape, int width, int height, float radiusPx, float ringThickness);
    static std::vector<uint8_t> make(const std::string& shape, int width, int height, float radiusPx,
                                     float ringThickness) {
        return make(uiShapeNamed(shape), width, height, radiusPx, ringThickness);
    }
    static bool known(const std::string& shape) { return uiShapeNamed(shape) != UiShape::Unknown; }
    void forget(RenderSystem& r);

private:
    struct PanelKey {
        int width, height, radiusQuarters;
        bool operator==(const PanelKey&) const = default;
    };
    // Round shapes by shape and ring thickness in hundredths.
    std::map<uint32_t, unsigned> round_;
    std::list<std::pair<PanelKey, unsigned>> panels_;  // most recent first
};

}  // namespace tovrel
