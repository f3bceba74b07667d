#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Limiter.h"

namespace tovrel {

// Sound through SDL2_mixer. Short clips play as chunks on mixer channels; long clips (songs)
// stream as the mixer's music, one at a time. With no audio device the game plays silently after
// one log line.
class SdlMixerAudio : public AudioSystem {
public:
    // Clips at least this long stream instead of being decoded whole (seconds).
    static constexpr float kStreamFromSeconds = 20.0f;

    explicit SdlMixerAudio(const std::string& appName = "Tovrel");
    ~SdlMixerAudio() override;

    bool audible() const override { return open_; }

protected:
    void backendStart(Voice&) override;
    void backendStop(Voice&) override;
    void backendPause(Voice&) override;
    void backendResume(Voice&) override;
    void backendVolume(Voice&) override;
    void backendFinished(Voice&) override;

private:
    static constexpr int kMusicChannel = 100000;
    static constexpr int kStopFadeMs = 5;
    std::unique_ptr<Limiter> limiter_;
    int limiterChannels_ = 2;
    struct Decoded {
        std::weak_ptr<AudioClip> clip;
        void* data = nullptr;  // Mix_Chunk or Mix_Music
        bool music = false;
    };
    void* decoded(const AudioClipPtr& clip, bool music);
    int freeChannel();

    bool open_ = false;
    bool initedSubsystem_ = false;
    int channels_ = 0;
    std::vector<bool> owned_;  // channels held by a voice
    std::unordered_map<const AudioClip*, Decoded> decoded_;
    std::unordered_map<std::string, bool> failed_;  // files that would not decode, logged once
};

}  // namespace tovrel
