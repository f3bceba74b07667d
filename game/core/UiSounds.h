#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// The screens' own sounds: a button press, a level completed or failed, a new best, a par medal.
// Lives beside the music player on the object that survives every scene load, and plays on the
// AudioSources of its own object at the stored effects volume (times 0.8, like the sphere's).
class UiSounds : public tovrel::Component {
    TOVREL_COMPONENT(UiSounds)
public:
    tovrel::AudioClipPtr button;
    tovrel::AudioClipPtr completed;
    tovrel::AudioClipPtr failed;
    tovrel::AudioClipPtr newBest;
    tovrel::AudioClipPtr medal;

    enum class Cue { Button, Completed, Failed, NewBest, Medal };
    static constexpr float VOL_SFX_MULTI = 0.8f;

    // Through the player that survives scene loads; nothing when there is none.
    static void play(Cue cue);
    static UiSounds* instance();

    void describe(tovrel::Describer& d) override;
    void onCreate() override;
    void onDestroy() override;

private:
    void playClip(const tovrel::AudioClipPtr& clip);
};
