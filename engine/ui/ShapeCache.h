#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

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
    unsigned texture(RenderSystem& r, const std::string& shape, int widthPx, int heightPx, float radiusPx,
                     float ringThickness);
    // The texture's RGBA pixels, rows from the top (tests, and what texture() uploads).
    static std::vector<uint8_t> make(const std::string& shape, int width, int height, float radiusPx,
                                     float ringThickness);
    static bool known(const std::string& shape);
    void forget(RenderSystem& r);

private:
    using Key = std::tuple<std::string, int, int, int>;
    std::map<Key, unsigned> round_;
    std::list<std::pair<Key, unsigned>> panels_;  // most recent first
};

}  // namespace tovrel
