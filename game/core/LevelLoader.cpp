#include "game/core/LevelLoader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"
#include "game/core/ButtonHaptic.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/MusicPlayer.h"

bool LevelLoader::loadLevel(std::int32_t id, bool startMusic) {
    const std::int64_t n = LevelCatalogue::levelOfId(id);
    bool loaded = false;
    const std::optional<std::string> scene =
        tovrel::Engine::hasCurrent() ? LevelCatalogue::sceneOfLevel(n) : std::nullopt;
    if (!scene) {
        tovrel::log::info("Level not found");
    } else {
        tovrel::Engine& e = tovrel::Engine::current();
        loaded = e.loadScene(*scene);
        // The music player survives the load, so asking it right after the request reaches the
        // same player that plays in the new level.
        if (startMusic)
            if (MusicPlayer* music = MusicPlayer::find(e)) music->playMusicOf(LevelCatalogue::musicOfScene(*scene));
    }
    // The event's level is a 32-bit number; the one id without a level number below it reads
    // as the lowest one.
    tovrel::Analytics::logLevelStart(static_cast<int>(std::max<std::int64_t>(n, INT_MIN)));
    return loaded;
}

bool LevelLoader::loadLevelIfAvailable(std::int32_t id, bool startMusic) {
    vibrateButtonPress();
    return loadLevel(id, startMusic);
}

void LevelLoader::openMenuScene(tovrel::Engine& engine) {
    // The menu runs at normal speed, whatever the level left the clock at (paused or slowed).
    engine.time().timeScale = 1;
    if (engine.canLoadScene(LevelCatalogue::MENU_SCENE)) {
        engine.loadScene(LevelCatalogue::MENU_SCENE);
        return;
    }
    tovrel::log::info(std::string("No scene \"") + LevelCatalogue::MENU_SCENE + "\" to return to; loading " +
                      FALLBACK_MENU_SCENE);
    engine.loadScene(FALLBACK_MENU_SCENE);
}
