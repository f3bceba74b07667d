/*
 * Turns a scene's kind of music into the matching call on the player. Each of those calls cancels
 * the pending song switch first, so callers need not stop the old music. A kind not listed changes
 * nothing.
 */
#include "game/menu/LevelMusic.h"

#include "game/menu/InGameMusicScript.h"

void playMusicOf(InGameMusicScript& music, LevelCatalogue::Music kind) {
    using Music = LevelCatalogue::Music;
    switch (kind) {
        case Music::Menu:
            music.PlayMenuMusic();
            break;
        case Music::Levels:
            music.PlayLevelsMusic();
            break;
        case Music::ZGLevels:
            music.PlayZGLevelsMusic();
            break;
        case Music::FreePlay:
            music.playInfLevelSong();
            break;
        case Music::ZGFreePlay:
            music.playInfZGLevelSong();
            break;
    }
}
