/*
 * Keeps a table of voices and hands their indices to the sources. start() takes a slot, render()
 * moves its clock on once a frame, and finish() frees the slot and clears the source's index.
 * Slots are reused but not removed, so an index once given stays in range. A voice's own pause and
 * the pause of the whole system are separate flags, so lifting one leaves the other in force.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"

namespace tovrel {

// Sources may outlive the system, so they lose their index here. The hooks of a derived backend
// can no longer be reached at this point.
AudioSystem::~AudioSystem() {
    for (auto& v : voices_)
        if (v.active)
            if (AudioSource* s = v.source.get()) s->voice_ = -1;
}

AudioSystem::Voice* AudioSystem::voiceAt(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return nullptr;
    Voice& v = voices_[static_cast<size_t>(voice)];
    return v.active ? &v : nullptr;
}
const AudioSystem::Voice* AudioSystem::voiceAt(int voice) const {
    return const_cast<AudioSystem*>(this)->voiceAt(voice);
}

float AudioSystem::effectiveVolume(const AudioSource& s) const {
    if (s.mute) return 0;
    // std::clamp would let NaN through, and NaN differs from itself, so render() would report a
    // volume change each frame.
    float v = std::isfinite(s.volume) ? std::clamp(s.volume, 0.0f, 1.0f) : 0.0f;
    return v * master_;
}

int AudioSystem::start(AudioSource& source) {
    if (!source.clip || source.clip->length() <= 0) return -1;
    size_t slot = 0;
    while (slot < voices_.size() && voices_[slot].active) ++slot;
    if (slot == voices_.size()) voices_.emplace_back();
    Voice& v = voices_[slot];
    // Wipes the clock and pause flag of the slot's last voice.
    v = Voice{};
    v.source = Handle<AudioSource>(&source);
    v.clip = source.clip;
    v.volume = effectiveVolume(source);
    v.loop = source.loop;
    v.active = true;
    backendStart(v);
    // The voice's own flag stays false, so resumeAll() will let it sound.
    if (allPaused_) backendPause(v);
    return static_cast<int>(slot);
}

void AudioSystem::finish(Voice& v) {
    // Clears the index only if the source still points at this very slot and not at a newer voice.
    if (AudioSource* s = v.source.get(); s && s->voice_ >= 0 && &voices_[static_cast<size_t>(s->voice_)] == &v)
        s->voice_ = -1;
    v.active = false;
    v.source.reset();
    v.clip.reset();
    v.backend = -1;
}

void AudioSystem::stop(int voice) {
    if (Voice* v = voiceAt(voice)) {
        backendStop(*v);
        finish(*v);
    }
}

void AudioSystem::pause(int voice) {
    if (Voice* v = voiceAt(voice); v && !v->paused) {
        v->paused = true;
        // Under pauseAll() the backend is already paused; the flag alone makes resumeAll() skip
        // this voice.
        if (!allPaused_) backendPause(*v);
    }
}

void AudioSystem::unpause(int voice) {
    if (Voice* v = voiceAt(voice); v && v->paused) {
        v->paused = false;
        if (!allPaused_) backendResume(*v);
    }
}

bool AudioSystem::playing(int voice) const {
    const Voice* v = voiceAt(voice);
    return v && !v->paused;
}

bool AudioSystem::paused(int voice) const {
    const Voice* v = voiceAt(voice);
    return v && v->paused;
}

float AudioSystem::time(int voice) const {
    const Voice* v = voiceAt(voice);
    if (!v) return 0;
    double len = v->clip ? v->clip->length() : 0;
    if (len <= 0) return 0;
    // A 3 second loop after 7.5 seconds reads 1.5.
    if (v->loop) return static_cast<float>(std::fmod(v->elapsed, len));
    return static_cast<float>(std::min(v->elapsed, len));
}

void AudioSystem::pauseAll() {
    if (allPaused_) return;
    allPaused_ = true;
    for (auto& v : voices_)
        if (v.active && !v.paused) backendPause(v);
}

void AudioSystem::resumeAll() {
    if (!allPaused_) return;
    allPaused_ = false;
    for (auto& v : voices_)
        if (v.active && !v.paused) backendResume(v);
}

void AudioSystem::setMasterVolume(float m) { master_ = std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 1.0f; }

int AudioSystem::activeVoices() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void AudioSystem::stopAll() {
    for (auto& v : voices_)
        if (v.active) {
            backendStop(v);
            finish(v);
        }
}

void AudioSystem::render(Engine& engine) {
    const double dt = engine.time().unscaledDeltaTime();
    for (auto& v : voices_) {
        if (!v.active) continue;
        AudioSource* s = v.source.get();
        // A destroyed or switched-off source falls silent.
        if (!s || s->destroyPending() || !s->isActiveAndEnabled()) {
            backendStop(v);
            finish(v);
            continue;
        }
        float vol = effectiveVolume(*s);
        if (vol != v.volume || s->loop != v.loop) {
            v.volume = vol;
            v.loop = s->loop;
            backendVolume(v);
        }
        if (v.paused || allPaused_) continue;
        v.elapsed += dt;
        if (!v.loop && v.elapsed >= v.clip->length()) {
            // Comes before finish(), which wipes the channel number the hook needs.
            backendFinished(v);
            finish(v);
        }
    }
}

}  // namespace tovrel
