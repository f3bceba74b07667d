#include "game/menu/GameStart.h"

#include <exception>
#include <string>

#include "engine/io/SceneLoader.h"
#include "engine/io/ShippedContent.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/sphereControl.h"
#include "game/menu/InGameMusicScript.h"

std::string firstSceneName() { return LevelCatalogue::MENU_SCENE; }

void prepareGameStart() {
    resetSharedState();
    // A scene that names no level (the demo) runs as no level at all: the menu's number is also
    // the Bars free-play level's, whose stored progress such a run would otherwise write.
    sphereControl::currentLevel = LevelCatalogue::NO_LEVEL;
}

void startMusicForFirstScene(tovrel::Engine& engine, std::string_view sceneName) {
    // The menu brings its own player, which starts the menu song itself.
    if (sceneName == LevelCatalogue::MENU_SCENE) return;
    InGameMusicScript* music = InGameMusicScript::find(engine);
    if (!music) {
        try {
            tovrel::SceneLoader loader(tovrel::ContentLibrary::shipped());
            tovrel::SceneDesc desc = loader.parsePrefab("Music");
            loader.build(desc, engine, engine.scene());
        } catch (const std::exception& e) {
            tovrel::log::info(std::string("No music: ") + e.what());
            return;
        }
        music = InGameMusicScript::find(engine);
        if (!music) return;
        music->menuSongAtStart = false;
    }
    music->playMusicOf(LevelCatalogue::musicOfScene(sceneName));
}
