#pragma once
#include "game/core/LevelCatalogue.h"

namespace tovrel {
class Engine;
}

// What the level loader and the screens ask of the game's one music player (InGameMusicScript,
// in menu/), which they know only by this face.
class MusicPlayer {
public:
    static constexpr const char* TAG = "IN_GAME_MUSIC";

    // The player on the object tagged TAG; nullptr when no object carries the tag.
    static MusicPlayer* find(const tovrel::Engine& engine);

    // Starts what a scene of this sort plays: the menu song, a level kind's alternating songs, or
    // a free-play kind's repeating song.
    virtual void playMusicOf(LevelCatalogue::Music kind) = 0;
    // Goes on with the song a pause held.
    virtual void ResumeMusic() = 0;

protected:
    ~MusicPlayer() = default;
};
