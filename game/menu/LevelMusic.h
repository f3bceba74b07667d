#pragma once
#include "game/core/LevelCatalogue.h"

class InGameMusicScript;

// Starts what a scene of this sort plays: the menu song, a level kind's alternating songs, or a
// free-play kind's repeating song.
void playMusicOf(InGameMusicScript& music, LevelCatalogue::Music kind);
