/*
 * Looks up the music player by its tag; a tagged object without one also gives null.
 */
#include "game/core/MusicPlayer.h"

#include "engine/scene/Engine.h"

MusicPlayer* MusicPlayer::find(const tovrel::Engine& engine) {
    tovrel::Object* tagged = engine.findWithTag(TAG);
    return tagged ? tagged->getComponent<MusicPlayer>() : nullptr;
}
