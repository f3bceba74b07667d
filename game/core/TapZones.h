#pragma once
#include <optional>

#include "engine/math/Math.h"

namespace tovrel {
class Input;
}

// Where a tap on a level's screen counts, for everything that reads taps as size taps: the
// sphere, the river's bursts and the tutorial's prompt. Screen pixels with the origin at the
// bottom left; the zones are integer divisions of the screen's size, compared with the float tap.
struct TapZones {
    int width = 0;
    int height = 0;

    static TapZones of(const tovrel::Input& input);
    // The position of the one finger that touched down this frame, when exactly one is down.
    static std::optional<tovrel::Vec2> newTap(const tovrel::Input& input);

    // The top fifth belongs to the HUD (the pause button sits there): a tap there is no size tap.
    bool inHud(tovrel::Vec2 tap) const { return !(tap.y < static_cast<float>(height - height / 5)); }
    // Below the HUD the left half shrinks the sphere; the right half grows it.
    bool shrinks(tovrel::Vec2 tap) const { return tap.x < static_cast<float>(width / 2); }
    // The hint prompt's place while it is shown: the middle third of the bottom fifth.
    bool onHintPrompt(tovrel::Vec2 tap) const {
        return tap.y < static_cast<float>(height / 5) && tap.x > static_cast<float>(width / 3) &&
               tap.x < static_cast<float>(width - width / 3);
    }
};
