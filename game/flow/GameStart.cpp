/*
 * Prepares a plain start of the game: which scene opens first, a fresh shared state with the menu
 * as current level, and the music for that scene. The music object is reused when the engine
 * already has one and is otherwise built from a prefab.
 */
#include "game/flow/GameStart.h"

#include <exception>
#include <string>

#include "engine/io/SceneLoader.h"
#include "engine/io/ShippedContent.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/sphereControl.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/LevelMusic.h"

// Until the menu scene ships, a plain start opens the first level after the tutorial.
std::string firstSceneName() { return "Level1"; }

void prepareGameStart() {
    resetSharedState();
    sphereControl::currentLevel = LevelCatalogue::MENU_LEVEL;
}

void startMusicForFirstScene(tovrel::Engine& engine, std::string_view sceneName) {
    InGameMusicScript* music = InGameMusicScript::find(engine);
    if (!music) {
        // A prefab that cannot be loaded or built is only logged, so the game starts without music
        // instead of not starting.
        try {
            tovrel::SceneLoader loader(tovrel::ContentLibrary::shipped());
            tovrel::SceneDesc desc = loader.parsePrefab("Music");
            loader.build(desc, engine, engine.scene());
        } catch (const std::exception& e) {
            tovrel::log::info(std::string("No music: ") + e.what());
            return;
        }
        music = InGameMusicScript::find(engine);
        // The prefab can build without holding the script, so the second search may also find
        // nothing.
        if (!music) return;
    }
    playMusicOf(*music, LevelCatalogue::musicOfScene(sceneName));
}
