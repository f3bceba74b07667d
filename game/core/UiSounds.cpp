/*
 * Plays the screens' sounds through one shared instance. The first component created claims a
 * static handle, the static play() picks that instance's clip for a cue, and playClip() puts it on
 * an audio source of the same object. While no instance holds the handle, cues are dropped
 * silently.
 */
#include "game/core/UiSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Object.h"
#include "game/persistence/Saver.h"

namespace {
tovrel::Handle<UiSounds>& current() {
    static tovrel::Handle<UiSounds> h;
    return h;
}
}  // namespace

void UiSounds::describe(tovrel::Describer& d) {
    d.field("button", button);
    d.field("completed", completed);
    d.field("failed", failed);
    d.field("newBest", newBest);
    d.field("medal", medal);
}

void UiSounds::onCreate() {
    // The menu brings its own copy each visit; the first one stays the player.
    if (!current()) current() = tovrel::Handle<UiSounds>(this);
}

void UiSounds::onDestroy() {
    // Only the holder clears the handle; a later copy that is destroyed must leave the first one
    // in place.
    if (current().get() == this) current() = tovrel::Handle<UiSounds>();
}

UiSounds* UiSounds::instance() { return current().get(); }

void UiSounds::play(Cue cue) {
    UiSounds* s = instance();
    if (!s) return;
    switch (cue) {
        case Cue::Button:
            s->playClip(s->button);
            break;
        case Cue::Completed:
            s->playClip(s->completed);
            break;
        case Cue::Failed:
            s->playClip(s->failed);
            break;
        case Cue::NewBest:
            s->playClip(s->newBest);
            break;
        case Cue::Medal:
            s->playClip(s->medal);
            break;
    }
}

void UiSounds::playClip(const tovrel::AudioClipPtr& clip) {
    if (!clip) return;
    const auto sources = object().getComponents<tovrel::AudioSource>();
    if (sources.empty()) return;
    // A free voice, else the first one, which fades out as it is taken over.
    tovrel::AudioSource* voice = sources.front();
    for (tovrel::AudioSource* s : sources)
        if (!s->isPlaying()) {
            voice = s;
            break;
        }
    // The stored volume is read again for each sound, so a changed setting applies from the next
    // one: 0.5 stored gives 0.4.
    voice->volume = Saver::readSFXVolume() * VOL_SFX_MULTI;
    voice->clip = clip;
    voice->play();
}
