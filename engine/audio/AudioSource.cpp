/*
 * Drives one voice of the engine's AudioSystem on behalf of a component. play() stores the voice
 * index that start() returns, and the other calls pass that index back. The index drops to -1 on
 * stop(), and the system also resets it when the voice ends by itself.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Engine.h"

namespace tovrel {

AudioSystem* AudioSource::system() const {
    // A source with no object gets nullptr, which its callers treat as silence.
    if (!objectPtr()) return nullptr;
    return engine().system<AudioSystem>();
}

void AudioSource::play() {
    AudioSystem* s = system();
    if (!s) return;
    // The old voice goes first; otherwise it would play on with no index left to stop it.
    if (voice_ >= 0) s->stop(voice_);
    // This is -1 for a missing clip or one of length 0.
    voice_ = s->start(*this);
}

void AudioSource::stop() {
    if (voice_ < 0) return;
    if (AudioSystem* s = system()) s->stop(voice_);
    voice_ = -1;
}

void AudioSource::pause() {
    if (voice_ < 0) return;
    if (AudioSystem* s = system()) s->pause(voice_);
}

void AudioSource::unpause() {
    if (voice_ < 0) return;
    if (AudioSystem* s = system()) s->unpause(voice_);
}

bool AudioSource::isPlaying() const {
    if (voice_ < 0) return false;
    AudioSystem* s = system();
    return s && s->playing(voice_);
}

bool AudioSource::isPaused() const {
    if (voice_ < 0) return false;
    AudioSystem* s = system();
    return s && s->paused(voice_);
}

float AudioSource::time() const {
    if (voice_ < 0) return 0;
    AudioSystem* s = system();
    return s ? s->time(voice_) : 0.0f;
}

void AudioSource::describe(Describer& d) {
    d.field("clip", clip);
    d.field("volume", volume, range(0, 1));
    d.field("loop", loop);
    d.field("playOnAwake", playOnAwake);
    d.field("mute", mute);
    d.method("play", this, &AudioSource::play);
    d.method("stop", this, &AudioSource::stop);
    d.method("pause", this, &AudioSource::pause);
    d.method("unpause", this, &AudioSource::unpause);
}

void AudioSource::onStart() {
    if (playOnAwake) play();
}

void AudioSource::onDestroy() { stop(); }

}  // namespace tovrel
