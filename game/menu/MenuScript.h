#pragma once

// The main menu. For now only the button-press haptic every screen plays.
class MenuScript {
public:
    // One selection haptic when the stored setting has vibrations on; needs no sphere.
    static void vibrateButtonPress();
};
