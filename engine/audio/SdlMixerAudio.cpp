#include "engine/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
// Adding 0.5 rounds to the nearest step: on the mixer's scale of 128, 0.7 gives 89.6, then 90.1,
// cut to 90.
int mixVolume(float v) { return std::clamp(static_cast<int>(v * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME); }
}  // namespace

SdlMixerAudio::SdlMixerAudio(const std::string& appName) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, appName.c_str());
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::info(std::string("No audio device (") + SDL_GetError() + "): the game plays without sound");
            return;
        }
        initedSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_OGG);
    // Float output: the mixer sums without clamping, and the limiter after it turns stacked sounds
    // down instead of letting them clip. A device that cannot take floats gets the default format.
    bool opened = Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) == 0;
    if (!opened) opened = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (!opened) {
        log::info(std::string("No audio device (") + Mix_GetError() + "): the game plays without sound");
        // The subsystem stays up until the end: closing it here waits about 0.1 s for its
        // device search to wind down, in the middle of the start.
        Mix_Quit();
        return;
    }
    open_ = true;
    int rate = 0, channelCount = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channelCount) && format == AUDIO_F32SYS && channelCount > 0) {
        limiter_ = std::make_unique<Limiter>(static_cast<float>(rate));
        limiterChannels_ = channelCount;
        Mix_SetPostMix(
            [](void* self, Uint8* stream, int bytes) {
                auto* audio = static_cast<SdlMixerAudio*>(self);
                const auto frames = static_cast<std::size_t>(bytes) / sizeof(float) /
                                    static_cast<std::size_t>(audio->limiterChannels_);
                audio->limiter_->process(reinterpret_cast<float*>(stream), frames, audio->limiterChannels_);
            },
            this);
    }
    channels_ = Mix_AllocateChannels(32);
    owned_.assign(static_cast<size_t>(channels_), false);
}

SdlMixerAudio::~SdlMixerAudio() {
    stopAll();
    if (!open_) {
        if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [clip, d] : decoded_) {
        if (!d.data) continue;
        if (d.music)
            Mix_FreeMusic(static_cast<Mix_Music*>(d.data));
        else
            Mix_FreeChunk(static_cast<Mix_Chunk*>(d.data));
    }
    decoded_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* SdlMixerAudio::decoded(const AudioClipPtr& clip, bool music) {
    auto it = decoded_.find(clip.get());
    if (it != decoded_.end()) {
        // A failed load is cached as null data, so it is not tried again while its clip lives.
        if (!it->second.clip.expired() && it->second.music == music) return it->second.data;
        // A clip that went away and whose address came back for another one.
        if (it->second.data) {
            if (it->second.music)
                Mix_FreeMusic(static_cast<Mix_Music*>(it->second.data));
            else
                Mix_FreeChunk(static_cast<Mix_Chunk*>(it->second.data));
        }
        decoded_.erase(it);
    }
    std::string file = clip->file().string();
    void* data = music ? static_cast<void*>(Mix_LoadMUS(file.c_str())) : static_cast<void*>(Mix_LoadWAV(file.c_str()));
    if (!data && !failed_[file]) {
        failed_[file] = true;
        log::info("Audio clip " + clip->name() + ": " + file + " could not be decoded (" + Mix_GetError() +
                  "); it stays silent");
    }
    decoded_[clip.get()] = Decoded{clip, data, music};
    return data;
}

// Picks a quiet channel no voice holds, else cuts off an old tail, else doubles the channels. With
// 32 channels all held it grows to 64 and returns 32, the first new one. At 256 it gives up with
// -1.
int SdlMixerAudio::freeChannel() {
    int best = -1;
    for (int i = 0; i < channels_; ++i) {
        if (owned_[static_cast<size_t>(i)]) continue;
        if (!Mix_Playing(i)) return i;  // prefer one whose last tail has played out
        if (best < 0) best = i;
    }
    if (best >= 0) return best;
    if (channels_ >= 256) return -1;
    int before = channels_;
    channels_ = Mix_AllocateChannels(channels_ * 2);
    owned_.resize(static_cast<size_t>(channels_), false);
    return channels_ > before ? before : -1;
}

void SdlMixerAudio::backendStart(Voice& v) {
    if (!open_ || !v.clip || !v.clip->hasFile()) return;
    bool music = v.clip->length() >= kStreamFromSeconds;
    void* data = decoded(v.clip, music);
    if (!data) return;
    // The voice that loses the stream also loses its channel number, so stopping or pausing it
    // later cannot touch the new song.
    if (music) {
        // One stream at a time: a second song takes it over; the first keeps its clock, silent.
        for (auto& other : voices())
            if (&other != &v && other.active && other.backend == kMusicChannel) other.backend = -1;
        Mix_VolumeMusic(mixVolume(v.volume));
        if (Mix_PlayMusic(static_cast<Mix_Music*>(data), v.loop ? -1 : 1) == 0) {
            v.backend = kMusicChannel;
            // One line per song started, so a player's log tells which music was heard when.
            log::info("Music: " + v.clip->name());
        } else {
            log::info("Music " + v.clip->name() + " could not be played (" + Mix_GetError() + ")");
        }
        return;
    }
    int ch = freeChannel();
    if (ch < 0) return;
    Mix_Volume(ch, mixVolume(v.volume));
    // Chunk loops count the extra repeats, so 0 plays once, where the music call above takes 1 for
    // the same.
    if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(data), v.loop ? -1 : 0) >= 0) {
        owned_[static_cast<size_t>(ch)] = true;
        v.backend = ch;
    }
}

void SdlMixerAudio::backendStop(Voice& v) {
    if (!open_ || v.backend < 0) return;
    if (v.backend == kMusicChannel) {
        Mix_HaltMusic();
    } else {
        // A sound cut off mid-way clicks: it fades out over 5 ms on its channel while the next
        // one starts on another.
        Mix_FadeOutChannel(v.backend, kStopFadeMs);
        owned_[static_cast<size_t>(v.backend)] = false;
    }
    v.backend = -1;
}

// Gives the channel back without halting it. The device may lag behind the clock, and
// freeChannel() takes such a channel only when no quiet one is left.
void SdlMixerAudio::backendFinished(Voice& v) {
    if (!open_ || v.backend < 0) return;
    if (v.backend != kMusicChannel) owned_[static_cast<size_t>(v.backend)] = false;
    v.backend = -1;
}

void SdlMixerAudio::backendPause(Voice& v) {
    if (!open_ || v.backend < 0) return;
    if (v.backend == kMusicChannel)
        Mix_PauseMusic();
    else
        Mix_Pause(v.backend);
}

void SdlMixerAudio::backendResume(Voice& v) {
    if (!open_ || v.backend < 0) return;
    if (v.backend == kMusicChannel)
        Mix_ResumeMusic();
    else
        Mix_Resume(v.backend);
}

void SdlMixerAudio::backendVolume(Voice& v) {
    if (!open_ || v.backend < 0) return;
    if (v.backend == kMusicChannel)
        Mix_VolumeMusic(mixVolume(v.volume));
    else
        Mix_Volume(v.backend, mixVolume(v.volume));
    // Mixer loops are fixed when a channel starts; a change of the loop flag applies at the next play.
}

}  // namespace tovrel
