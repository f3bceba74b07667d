#include "game/menu/MenuScript.h"

#include "engine/services/Haptics.h"
#include "game/persistence/Saver.h"

void MenuScript::vibrateButtonPress() {
    if (Saver::readVibrationsEnabled()) tovrel::Haptics::play(tovrel::HapticType::Selection);
}
