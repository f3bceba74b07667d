#pragma once
#include <cstdint>

namespace tovrel {
class Engine;
}

// The loading of a numbered level by its id (level number + 1), which every "play this level"
// button, the summary's next level and the menu's continue use. LevelSelector::loadLevel and
// LevelSelector::loadLevelIfAvailable are the same calls under the selector's names.
struct LevelLoader {
    // Loads level id - 1, "Level" + n or "ZGLevel" + n, and with `startMusic` starts the music of
    // its kind; logs the level-start event in every case. False (after "Level not found") when
    // neither scene exists.
    static bool loadLevel(std::int32_t id, bool startMusic);
    // The button-press haptic, then loadLevel.
    static bool loadLevelIfAvailable(std::int32_t id, bool startMusic);

    // Where the menu button leads while the game has no menu scene.
    static constexpr const char* FALLBACK_MENU_SCENE = "Level1";
    // Loads the menu scene (or the fallback when the build has none), at normal speed whatever
    // the level left the clock at.
    static void openMenuScene(tovrel::Engine& engine);
};
