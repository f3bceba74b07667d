// A game that opens straight in a scene plays that scene's songs; one that opens on the menu
// plays the menu song from the menu's own player.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "game/menu/GameStart.h"
#include "game/menu/InGameMusicScript.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;

TEST(StartMusic, TheFirstSceneStartsTheSongsOfItsKindAndNotTheMenuSong) {
    struct Case {
        const char* scene;
        const char* songPrefix;
    };
    for (const Case& c : {Case{"GoodMenu", "music_menu"}, Case{"Level1", "music_level_"}, Case{"ZGLevel4", "music_zg_"}}) {
        SCOPED_TRACE(c.scene);
        MenuScene m;
        ASSERT_TRUE(m.engine->loadSceneNow(c.scene));
        startMusicForFirstScene(*m.engine, c.scene);
        m.frames(3);
        EXPECT_EQ(m.engine->findAllWithTag(InGameMusicScript::TAG).size(), 1u);
        InGameMusicScript* music = InGameMusicScript::find(*m.engine);
        ASSERT_TRUE(music && music->audioSource() && music->audioSource()->clip);
        EXPECT_EQ(music->audioSource()->clip->name().rfind(c.songPrefix, 0), 0u) << music->audioSource()->clip->name();
    }
    EXPECT_EQ(firstSceneName(), "GoodMenu");
}
