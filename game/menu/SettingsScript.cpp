/*
 * Ties the panel's controls to the stored settings and to the objects that act on them. Set-up
 * reads the store, attaches the handlers and then moves the controls, so stored values take the
 * same path as a player's change. Volumes are held in two members until the panel is closed
 * through done or feedback, while the vibrations switch writes to the store itself. Controls or
 * targets that are absent are skipped.
 */
#include "game/menu/SettingsScript.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiToggle.h"
#include "game/core/ButtonHaptic.h"
#include "game/core/sphereControl.h"
#include "game/menu/InGameMusicScript.h"
#include "game/persistence/Saver.h"

namespace {
// The store is not trusted: a volume outside 0..1 or not a number reads as full.
float storedVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }

template <class T>
T* on(const tovrel::Handle<tovrel::Object>& o) {
    return o ? o->getComponent<T>() : nullptr;
}
}  // namespace

void SettingsScript::describe(tovrel::Describer& d) {
    d.field("sfxSliderGO", sfxSliderGO);
    d.field("musicSliderGO", musicSliderGO);
    d.field("vibrationsToggleGO", vibrationsToggleGO);
    d.field("sphere", sphere);
    d.field("ratePanel", ratePanel);
    d.field("privacyPolicy", privacyPolicy);
    d.method("togglePrivacyPolicy", this, &SettingsScript::togglePrivacyPolicy);
    d.method("doneClicked", this, &SettingsScript::doneClicked);
    d.method("giveFeedbackClicked", this, &SettingsScript::giveFeedbackClicked);
}

void SettingsScript::onStart() {
    SFXvolume = storedVolume(Saver::readSFXVolume());
    musicVolume = storedVolume(Saver::readMusicVolume());
    const bool vibrations = Saver::readVibrationsEnabled();
    auto* sfx = on<tovrel::UiSlider>(sfxSliderGO);
    auto* music = on<tovrel::UiSlider>(musicSliderGO);
    auto* toggle = on<tovrel::UiToggle>(vibrationsToggleGO);
    // Handlers go on before the values are set below; the other way round, a stored 0.4 would move
    // the slider without reaching the sphere or the music player.
    if (sfx) sfx->addListener([this](float v) { SFXVolumeControl(v); });
    if (music) music->addListener([this](float v) { MusicVolumeControl(v); });
    if (toggle) toggle->addListener([this](bool on) { toggleVibrationsChanged(on); });
    // As a player's change would, a value that differs from the control's fires its handler.
    if (sfx) sfx->setValue(SFXvolume);
    if (music) music->setValue(musicVolume);
    // With the control off and the stored setting on, this runs the handler, which stores the same
    // value again and plays one haptic.
    if (toggle) toggle->setIsOn(vibrations);
}

void SettingsScript::SFXVolumeControl(float vol) {
    SFXvolume = vol;
    if (auto* control = on<sphereControl>(sphere)) control->setSFXVolume(vol);
}

void SettingsScript::MusicVolumeControl(float vol) {
    std::ostringstream line;
    line << "volmus is: " << vol;
    tovrel::log::info(line.str());
    // Kept before the player is looked up, so the early return below still leaves doneClicked the
    // new volume to store.
    musicVolume = vol;
    InGameMusicScript* player = InGameMusicScript::find(engine());
    if (!player) {
        tovrel::log::info("No music player; the music volume is kept for when the panel closes");
        return;
    }
    player->setVolume(vol);
}

void SettingsScript::toggleVibrationsChanged(bool vibrate) {
    Saver::saveVibrationsEnabled(vibrate);
    if (auto* control = on<sphereControl>(sphere)) control->VibrationsEnabled(vibrate);
    if (vibrate) tovrel::Haptics::play(tovrel::HapticType::Selection);
}

void SettingsScript::togglePrivacyPolicy() {
    if (privacyPolicy) privacyPolicy->setActive(!privacyPolicy->activeSelf());
}

// Both volumes are written even if no slider moved. A stored 1.7, read as 1 at set-up, is then
// replaced by 1.
void SettingsScript::doneClicked() {
    vibrateButtonPress();
    Saver::saveSFXVolume(SFXvolume);
    Saver::saveMusicVolume(musicVolume);
    object().setActive(false);
}

// Closing first stores the volumes and hides this panel before the question appears; with no
// ratePanel set, it acts just like done.
void SettingsScript::giveFeedbackClicked() {
    doneClicked();
    if (ratePanel) ratePanel->setActive(true);
}
