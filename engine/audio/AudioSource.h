#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace tovrel {

class AudioSystem;

// Plays one clip at a time through the engine's AudioSystem. Without an AudioSystem it is silent
// and never playing. A source on an object marked dontDestroyOnLoad keeps playing across scene
// loads; a destroyed source stops, and so does one whose object is deactivated.
class AudioSource : public Component {
    TOVREL_COMPONENT(AudioSource)
public:
    AudioClipPtr clip;
    float volume = 1;  // 0 to 1; changes apply while playing
    bool loop = false;
    bool playOnAwake = false;  // plays before the first frame
    bool mute = false;

    // From the beginning (also when paused or playing).
    void play();
    void stop();
    // Keeps the position; unpause goes on from there. isPlaying() is false while paused.
    void pause();
    void unpause();
    bool isPlaying() const;
    bool isPaused() const;
    // Seconds into the clip.
    float time() const;
    float clipLength() const { return clip ? clip->length() : 0.0f; }

    void describe(Describer& d) override;
    void onStart() override;
    void onDestroy() override;

    // The backend's voice for this source; -1 when none.
    int voice() const { return voice_; }

private:
    friend class AudioSystem;
    AudioSystem* system() const;
    int voice_ = -1;
};

}  // namespace tovrel
