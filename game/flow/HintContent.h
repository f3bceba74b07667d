#pragma once
#include <string>
#include <vector>

namespace tovrel {
class SceneLoader;
}

// What the content check holds of the levels' hints: a numbered level carries at most one hint
// handler, and its text is its own, found in no other level. A hint copied with a level's objects
// otherwise shows the player the way through a different level.
std::vector<std::string> checkLevelHints(const tovrel::SceneLoader& loader);
