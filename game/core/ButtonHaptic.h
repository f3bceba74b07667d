#pragma once

// The haptic of a pressed button (a selection), played only when vibrations are on. Every
// screen's buttons play it; MenuScript::vibrateButtonPress is the same call under the menu's name.
void vibrateButtonPress();
