/*
 * The button sound plays on every call; only the haptic depends on the saved setting.
 */
#include "game/core/ButtonHaptic.h"

#include "engine/services/Haptics.h"
#include "game/core/UiSounds.h"
#include "game/persistence/Saver.h"

void vibrateButtonPress() {
    UiSounds::play(UiSounds::Cue::Button);
    if (Saver::readVibrationsEnabled()) tovrel::Haptics::play(tovrel::HapticType::Selection);
}
