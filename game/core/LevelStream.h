#pragma once
#include <string_view>

// A level scene begins: the stream that shapes its world (spawners, the shower, generators)
// starts again from the run's seed and the level, and for a free-play mode from which attempt of
// it this is. So a retry of a numbered level, a replay, the checker and the window all meet the
// same world, whatever music, particles or menus drew before. Called as the scene is created,
// before any component's first frame draws.
void startLevelStream(std::string_view sceneName);
