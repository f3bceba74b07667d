#pragma once
#include <cstdint>
#include <vector>

namespace tovrel {

// The game's icon, the glowing sphere of dist/org.tovrel.Tovrel.svg drawn in code (for the
// window, which cannot show the SVG): `size` x `size` RGBA pixels, rows from the top.
std::vector<std::uint8_t> sphereIconPixels(int size);

}  // namespace tovrel
