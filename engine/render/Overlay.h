#pragma once
#include <cstdint>

#include "engine/math/Math.h"

namespace tovrel {

// A texture the overlay may draw; 0 means none.
using TextureId = uint32_t;

// One screen-space rectangle of the overlay, drawn after the scene and its glow, alpha-blended, in
// submission order.
struct OverlayQuad {
    Vec2 min{0, 0};  // pixels, origin bottom left
    Vec2 max{0, 0};
    Color color = Color::white();  // multiplies the texture
    TextureId texture = 0;         // 0: plain colour
    // Texture coordinates: (0, 0) is the first pixel uploaded (the image's top left), v grows
    // downwards; the quad's top edge takes uvMin.y, its bottom edge uvMax.y.
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
};

}  // namespace tovrel
