#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Handle.h"

namespace tovrel {

class AudioSource;

// Keeps the voices of playing sources and their clocks. A voice's clock runs in real (unscaled)
// time, like sound that ignores the time scale; a voice that does not loop ends after its clip's
// length. The clocks are the same on every backend, so isPlaying() answers alike with and without
// a sound device. Backends override the hooks to make the sound.
class AudioSystem : public EngineSystem {
public:
    AudioSystem() { voices_.reserve(16); }  // a frame that starts a sound takes no memory
    ~AudioSystem() override;

    // Focus loss: every voice pauses (clocks stop) until resumeAll.
    void pauseAll();
    void resumeAll();
    bool allPaused() const { return allPaused_; }
    // 0 to 1, on top of every source's volume.
    void setMasterVolume(float v);
    float masterVolume() const { return master_; }
    // Voices playing or paused.
    int activeVoices() const;
    // False for the null backend and a real one without a device.
    virtual bool audible() const { return false; }

    void render(Engine&) override;

    // Called by AudioSource.
    int start(AudioSource& source);
    void stop(int voice);
    void pause(int voice);
    void unpause(int voice);
    bool playing(int voice) const;
    bool paused(int voice) const;
    float time(int voice) const;

protected:
    struct Voice {
        Handle<AudioSource> source;
        AudioClipPtr clip;
        double elapsed = 0;  // seconds of real time played
        float volume = 1;    // last applied, master included
        bool loop = false;
        bool paused = false;
        bool active = false;
        int backend = -1;  // the backend's channel
    };
    Voice* voiceAt(int voice);
    const Voice* voiceAt(int voice) const;
    std::vector<Voice>& voices() { return voices_; }

    // Backend hooks; the defaults make no sound.
    virtual void backendStart(Voice&) {}
    virtual void backendStop(Voice&) {}
    virtual void backendPause(Voice&) {}
    virtual void backendResume(Voice&) {}
    virtual void backendVolume(Voice&) {}
    // A voice's clock ran out; the backend may let its tail play out.
    virtual void backendFinished(Voice&) {}

    // Stops every voice (the backend's destructor calls it while its hooks still work).
    void stopAll();

private:
    void finish(Voice& v);
    float effectiveVolume(const AudioSource& s) const;

    std::vector<Voice> voices_;
    bool allPaused_ = false;
    float master_ = 1;
};

}  // namespace tovrel
