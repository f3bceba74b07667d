#pragma once
#include <vector>

#include "tools/assetgen/SongRecipe.h"

namespace tovrel::assetgen {

// The game's seven songs: menu, two for normal levels, two for zero-gravity levels, one for each
// kind of free-play level.
std::vector<SongRecipe> songCatalog();

}  // namespace tovrel::assetgen
