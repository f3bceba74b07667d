/*
 * Chooses the songs from the scene's name, after making sure that a music player exists: one
 * already in the engine is reused, otherwise the "Music" prefab is built into the current scene.
 */
#include "app/Music.h"

#include "engine/io/ContentError.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/ShippedContent.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/flow/GameSummary.h"
#include "game/menu/InGameMusicScript.h"

namespace tovrel {

void startMusicFor(Engine& engine, const std::string& sceneName) {
    InGameMusicScript* music = InGameMusicScript::find(engine);
    if (!music) {
        // Music is optional: a prefab that fails to parse or build is logged, and the game goes on
        // without it.
        try {
            SceneLoader loader(ContentLibrary::shipped());
            SceneDesc desc = loader.parsePrefab("Music");
            loader.build(desc, engine, engine.scene());
        } catch (const std::exception& e) {
            log::info(std::string("No music: ") + e.what());
            return;
        }
        music = InGameMusicScript::find(engine);
        if (!music) return;
    }
    if (sceneName == "GoodMenu") {
        music->PlayMenuMusic();
    } else if (int level = GameSummary::mapInfNameToLevel(sceneName); level != GameSummary::NO_LEVEL) {
        // The name maps to a level here, so the "ZG" prefix only chooses between the two
        // infinite-level songs.
        if (sceneName.rfind("ZG", 0) == 0) {
            music->playInfZGLevelSong();
        } else {
            music->playInfLevelSong();
        }
    } else if (sceneName.rfind("ZG", 0) == 0) {
        music->PlayZGLevelsMusic();
    } else {
        music->PlayLevelsMusic();
    }
}

}  // namespace tovrel
