#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// The settings panel: effect and music volume sliders that act at once and are stored when the
// panel closes, the vibrations switch (stored at once), the privacy-policy view, feedback and done.
class SettingsScript : public tovrel::Component {
    TOVREL_COMPONENT(SettingsScript)
public:
    tovrel::Handle<tovrel::Object> sfxSliderGO;         // carries a UiSlider, 0 to 1
    tovrel::Handle<tovrel::Object> musicSliderGO;       // carries a UiSlider, 0 to 1
    tovrel::Handle<tovrel::Object> vibrationsToggleGO;  // carries a UiToggle
    tovrel::Handle<tovrel::Object> sphere;              // the menu's sphere, with sphereControl
    tovrel::Handle<tovrel::Object> ratePanel;           // the rating prompt's question
    tovrel::Handle<tovrel::Object> privacyPolicy;

    void SFXVolumeControl(float vol);
    void MusicVolumeControl(float vol);
    void toggleVibrationsChanged(bool vibrate);
    void togglePrivacyPolicy();
    void doneClicked();
    void giveFeedbackClicked();

    // The values last passed to the slider handlers (or stored, before either has run).
    float sfxVolume() const { return SFXvolume; }
    float musicVolumeValue() const { return musicVolume; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;

private:
    // Taken from the store at set-up: a slider whose scene value already equals the stored
    // volume fires no handler, and done must not then overwrite the setting with 1.
    float SFXvolume = 1;
    float musicVolume = 1;
};
