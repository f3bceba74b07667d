/*
 * Plays the game's music through one AudioSource that outlives scene loads. A request for a kind
 * of music drops the pending switch and starts a song; a level or free-play song then books a
 * delayed call to its successor, so a pair alternates and a free-play song repeats. The due time
 * of a pair's call is shared: the frame update reads it to fade the ending song, and the call
 * reads it to decide whether the next one fades in. The source's volume is the music setting times
 * this fade.
 */
#include "game/menu/InGameMusicScript.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/persistence/Saver.h"

tovrel::Handle<InGameMusicScript> InGameMusicScript::inGameMusicSingleton;

namespace {
float clipLength(const tovrel::AudioClipPtr& clip) { return clip ? clip->length() : 0.0f; }
}  // namespace

InGameMusicScript* InGameMusicScript::find(const tovrel::Engine& engine) {
    tovrel::Object* tagged = engine.findWithTag(TAG);
    return tagged ? tagged->getComponent<InGameMusicScript>() : nullptr;
}

InGameMusicScript* InGameMusicScript::singleton() { return inGameMusicSingleton.get(); }

tovrel::AudioSource* InGameMusicScript::audioSource() const { return _audioSource.get(); }

void InGameMusicScript::describe(tovrel::Describer& d) {
    d.field("menuMusic", menuMusic);
    d.field("normalLevelSong1", normalLevelSong1);
    d.field("normalLevelSong2", normalLevelSong2);
    d.field("zgLevelSong1", zgLevelSong1);
    d.field("zgLevelSong2", zgLevelSong2);
    d.field("infMusic", infMusic);
    d.field("infZGMusic", infZGMusic);
    // scheduleSwitch passes method names as strings that match the names registered here; a rename
    // has to change both.
    d.method("PlayMenuMusic", this, &InGameMusicScript::PlayMenuMusic);
    d.method("PlayLevelsMusic", this, &InGameMusicScript::PlayLevelsMusic);
    d.method("playNormalLevelSong1", this, &InGameMusicScript::playNormalLevelSong1);
    d.method("playNormalLevelSong2", this, &InGameMusicScript::playNormalLevelSong2);
    d.method("PlayZGLevelsMusic", this, &InGameMusicScript::PlayZGLevelsMusic);
    d.method("playZGLevelSong1", this, &InGameMusicScript::playZGLevelSong1);
    d.method("playZGLevelSong2", this, &InGameMusicScript::playZGLevelSong2);
    d.method("playInfLevelSong", this, &InGameMusicScript::playInfLevelSong);
    d.method("playInfZGLevelSong", this, &InGameMusicScript::playInfZGLevelSong);
    d.method("StopMusic", this, &InGameMusicScript::StopMusic);
    d.method("PauseMusic", this, &InGameMusicScript::PauseMusic);
    d.method("ResumeMusic", this, &InGameMusicScript::ResumeMusic);
}

void InGameMusicScript::onCreate() {
    engine().dontDestroyOnLoad(object());
    if (!inGameMusicSingleton) {
        inGameMusicSingleton.reset(this);
        // Only the first player gets its source. In a rejected copy the handle stays empty, so its
        // play and volume calls do nothing.
        _audioSource.reset(getComponent<tovrel::AudioSource>());
        if (!_audioSource) tovrel::log::info("InGameMusicScript: no AudioSource beside it; the music stays silent");
        setVolume(Saver::readMusicVolume());
        return;
    }
    // The menu was entered again and brought its own player: the one that is playing stays.
    object().setActive(false);
    inGameMusicSingleton->rejectedCopies.emplace_back(&object());
    inGameMusicSingleton->PlayMenuMusic();
}

void InGameMusicScript::onStart() {
    if (menuSongAtStart) PlayMenuMusic();
}

void InGameMusicScript::cancelSwitch() {
    cancelInvoke();
    // The fade goes back to full with the cancelled call; a cancel halfway through a fade-out
    // would otherwise leave the next song quiet.
    switchDueAt_ = -1;
    fadeInLeft_ = 0;
    fade_ = 1;
    applyVolume();
}

void InGameMusicScript::applyVolume() {
    if (_audioSource) _audioSource->volume = baseVolume_ * fade_;
}

void InGameMusicScript::onFrame() {
    if (switchDueAt_ >= 0 || fadeInLeft_ > 0) {
        const float half = CROSSFADE * 0.5f;
        float f = 1;
        if (switchDueAt_ >= 0) {
            // Half of CROSSFADE is 0.5, so with 0.2 seconds left the song plays at 0.2 / 0.5 = 0.4
            // of its volume. A due time already passed gives 0, not a negative volume.
            const double left = switchDueAt_ - engine().time().gameTimeExact();
            if (left < half) f = static_cast<float>(std::max(0.0, left / half));
        }
        if (fadeInLeft_ > 0) {
            fadeInLeft_ = std::max(0.0f, fadeInLeft_ - engine().time().unscaledDeltaTime());
            // With 0.4 seconds of the rise left this is 1 - 0.4 / 0.5 = 0.2. The quieter fade wins
            // when a very short song rises and ends at once.
            f = std::min(f, 1.0f - fadeInLeft_ / half);
        }
        if (f != fade_) {
            fade_ = f;
            applyVolume();
        }
    }
    for (auto& copy : rejectedCopies)
        if (copy) engine().destroy(*copy);
    rejectedCopies.clear();
}

bool InGameMusicScript::startClip(const tovrel::AudioClipPtr& clip) {
    tovrel::AudioSource* source = _audioSource.get();
    if (!source) return false;
    if (source->isPlaying()) source->stop();
    source->clip = clip;
    source->play();
    return true;
}

void InGameMusicScript::scheduleSwitch(const char* method, const tovrel::AudioClipPtr& played,
                                       const tovrel::AudioClipPtr& next) {
    if (!_audioSource) return;
    float length = clipLength(played);
    // A missing clip counts as zero length. If only the played one is missing, the call is still
    // booked, with no delay, so a pair with one missing file passes straight to the song that
    // exists.
    if (length <= 0.0f && clipLength(next) <= 0.0f) return;
    // A 90-second clip begun at game time 10 hands over at 100; if another song follows, its
    // fade-out starts at 99.5.
    invoke(method, std::max(0.0f, length));
    // Only a change of song fades; a song that follows itself just goes on.
    switchDueAt_ = next != played ? engine().time().gameTimeExact() + std::max(0.0f, length) : -1;
}

void InGameMusicScript::PlayMenuMusic() {
    cancelSwitch();
    if (!_audioSource) return;
    startClip(menuMusic);
}

void InGameMusicScript::playEitherSong(void (InGameMusicScript::*song1)(), void (InGameMusicScript::*song2)()) {
    cancelSwitch();
    (this->*(tovrel::Random::of(tovrel::RandomPurpose::Music).rangeInt(0, 1) == 1 ? song1 : song2))();
}

// Serves both a fresh start and the delayed call at a song's end. A due time that has been reached
// marks the second case, with a tiny tolerance for a call that comes a hair early. After a cancel,
// or when a song follows itself, the due time is -1 and the song starts at full volume.
void InGameMusicScript::playThenSwitch(const tovrel::AudioClipPtr& clip, const char* nextMethod,
                                       const tovrel::AudioClipPtr& nextClip) {
    // The switch a pair scheduled has come: the new song rises from silence.
    const bool fadesIn = switchDueAt_ >= 0 && engine().time().gameTimeExact() + 1e-6 >= switchDueAt_;
    // Cleared only after fadesIn has read it. scheduleSwitch can return without setting a new due
    // time, and a stale one would hold the fade at 0.
    switchDueAt_ = -1;
    fadeInLeft_ = fadesIn ? CROSSFADE * 0.5f : 0.0f;
    fade_ = fadesIn ? 0.0f : 1.0f;
    applyVolume();
    startClip(clip);
    scheduleSwitch(nextMethod, clip, nextClip);
}

void InGameMusicScript::PlayLevelsMusic() {
    playEitherSong(&InGameMusicScript::playNormalLevelSong1, &InGameMusicScript::playNormalLevelSong2);
}

void InGameMusicScript::playNormalLevelSong1() {
    playThenSwitch(normalLevelSong1, "playNormalLevelSong2", normalLevelSong2);
}

void InGameMusicScript::playNormalLevelSong2() {
    playThenSwitch(normalLevelSong2, "playNormalLevelSong1", normalLevelSong1);
}

void InGameMusicScript::PlayZGLevelsMusic() {
    playEitherSong(&InGameMusicScript::playZGLevelSong1, &InGameMusicScript::playZGLevelSong2);
}

void InGameMusicScript::playZGLevelSong1() { playThenSwitch(zgLevelSong1, "playZGLevelSong2", zgLevelSong2); }

void InGameMusicScript::playZGLevelSong2() { playThenSwitch(zgLevelSong2, "playZGLevelSong1", zgLevelSong1); }

void InGameMusicScript::playInfLevelSong() {
    cancelSwitch();
    // The clip is its own successor, so scheduleSwitch leaves the due time at -1 and the repeat
    // has no fade.
    playThenSwitch(infMusic, "playInfLevelSong", infMusic);
}

void InGameMusicScript::playInfZGLevelSong() {
    cancelSwitch();
    playThenSwitch(infZGMusic, "playInfZGLevelSong", infZGMusic);
}

void InGameMusicScript::StopMusic() {
    // Without the cancel, the pending call would start the next song after the stop.
    cancelSwitch();
    if (_audioSource) _audioSource->stop();
}

void InGameMusicScript::PauseMusic() {
    if (_audioSource) _audioSource->pause();
}

void InGameMusicScript::ResumeMusic() {
    if (_audioSource) _audioSource->unpause();
}

void InGameMusicScript::setVolume(float volume) {
    // The setting comes from the store, which is not trusted: keep the source in its range.
    if (!std::isfinite(volume)) volume = 1.0f;
    volume = std::clamp(volume, 0.0f, 1.0f);
    // A setting of 0.5 becomes 0.5 * 0.6 = 0.3. Only the base changes, so a fade in progress
    // carries on from where it is.
    baseVolume_ = volumeNormalizer(volume);
    applyVolume();
}

void InGameMusicScript::playMusicOf(LevelCatalogue::Music kind) {
    using Music = LevelCatalogue::Music;
    switch (kind) {
        case Music::Menu:
            PlayMenuMusic();
            break;
        case Music::Levels:
            PlayLevelsMusic();
            break;
        case Music::ZGLevels:
            PlayZGLevelsMusic();
            break;
        case Music::FreePlay:
            playInfLevelSong();
            break;
        case Music::ZGFreePlay:
            playInfZGLevelSong();
            break;
    }
}
