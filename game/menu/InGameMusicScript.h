#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/MusicPlayer.h"

namespace tovrel {
class AudioSource;
class Engine;
}  // namespace tovrel

// The game's one music player. It sits beside an AudioSource on the menu's object tagged
// "IN_GAME_MUSIC", survives every scene load, and changes song only when asked: the menu song,
// the two alternating songs of each level kind, and one repeating song per free-play kind.
// Song switches are delayed calls in game time, at most one pending at a time.
class InGameMusicScript : public tovrel::Component, public MusicPlayer {
    TOVREL_COMPONENT(InGameMusicScript)
public:
    static constexpr const char* TAG = MusicPlayer::TAG;
    // Source volume at full music volume.
    static constexpr float VOLUME_MULTI = 0.6f;

    tovrel::AudioClipPtr menuMusic;
    tovrel::AudioClipPtr normalLevelSong1;
    tovrel::AudioClipPtr normalLevelSong2;
    tovrel::AudioClipPtr zgLevelSong1;
    tovrel::AudioClipPtr zgLevelSong2;
    tovrel::AudioClipPtr infMusic;    // "Bars", "Wave"
    tovrel::AudioClipPtr infZGMusic;  // "ZGTunnel", "ZGSwarm", "ZGRiver"

    // The player on the object tagged "IN_GAME_MUSIC"; nullptr when no object carries the tag.
    static InGameMusicScript* find(const tovrel::Engine& engine);
    // Whether the set-up starts the menu song. A player made for a game that opens straight in a
    // level clears it, so the level's songs chosen at start-up are not cut off by the menu song.
    bool menuSongAtStart = true;

    // The single player of this run; nullptr before the first one is created.
    static InGameMusicScript* singleton();

    void PlayMenuMusic();
    void PlayLevelsMusic();
    void playNormalLevelSong1();
    void playNormalLevelSong2();
    void PlayZGLevelsMusic();
    void playZGLevelSong1();
    void playZGLevelSong2();
    void playInfLevelSong();
    void playInfZGLevelSong();
    void StopMusic();
    // Pending switches stay scheduled while paused.
    void PauseMusic();
    void ResumeMusic() override;
    void playMusicOf(LevelCatalogue::Music kind) override;
    // `volume` is the music setting, 0 to 1.
    void setVolume(float volume);
    static float volumeNormalizer(float input) { return input * VOLUME_MULTI; }

    // The source this player drives; nullptr unless it is the single player.
    tovrel::AudioSource* audioSource() const;

    void describe(tovrel::Describer& d) override;
    void onCreate() override;
    void onStart() override;
    void onFrame() override;

private:
    // Stops what plays, sets the clip and plays it from the start; false without a source.
    bool startClip(const tovrel::AudioClipPtr& clip);
    // Schedules `method` when `played` ends. Clips without length (missing files) would switch
    // every frame without pause, so a cycle made only of them is not scheduled at all.
    void scheduleSwitch(const char* method, const tovrel::AudioClipPtr& played, const tovrel::AudioClipPtr& next);
    // Plays `clip` and, when it ends, calls `nextMethod` (which plays `nextClip`).
    void playThenSwitch(const tovrel::AudioClipPtr& clip, const char* nextMethod, const tovrel::AudioClipPtr& nextClip);
    // A level kind's music: one of its two songs, drawn at random, then the other by turns.
    void playEitherSong(void (InGameMusicScript::*song1)(), void (InGameMusicScript::*song2)());
    // Cancels the pending switch and any fade.
    void cancelSwitch();
    void applyVolume();

    // A switch between the two songs of a pair fades through over CROSSFADE seconds: the song
    // that ends fades out over the last half (game time, as the switch counts it), the next one
    // in over the first half (real time, as it plays). The mixer streams one song at a time.
    static constexpr float CROSSFADE = 1.0f;
    double switchDueAt_ = -1;  // game time of the pending pair switch; < 0 none
    float fadeInLeft_ = 0;     // seconds
    float fade_ = 1;
    float baseVolume_ = VOLUME_MULTI;

    tovrel::Handle<tovrel::AudioSource> _audioSource;
    // Copies brought by later loads of the menu, hidden at once and removed in the next frame:
    // removing an object while its scene is still creating its components is not safe.
    std::vector<tovrel::Handle<tovrel::Object>> rejectedCopies;

    static tovrel::Handle<InGameMusicScript> inGameMusicSingleton;
};
