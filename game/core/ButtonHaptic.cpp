#include "game/core/ButtonHaptic.h"

#include "engine/services/Haptics.h"
#include "game/persistence/Saver.h"

void vibrateButtonPress() {
    if (Saver::readVibrationsEnabled()) tovrel::Haptics::play(tovrel::HapticType::Selection);
}
