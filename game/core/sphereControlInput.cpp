// The sphere's input: a tap on the left half shrinks it, on the right half grows it; arrow keys too.
#include "game/core/sphereControl.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "game/core/Controls.h"
#include "game/core/TapZones.h"

using namespace tovrel;

// The system is looked up on first use and kept. A null result is not kept as an answer, so the
// next call asks again.
Input* sphereControl::input() const {
    if (!inputSystem) inputSystem = engine().system<Input>();
    return inputSystem;
}

// Taps and keys are handled apart, so one frame can act on both. When both keys are pressed in the
// same frame, grow wins.
void sphereControl::detectUserInput() {
    Input* input = this->input();
    if (!input) return;
    const TapZones zones = TapZones::of(*input);
    if (const std::optional<Vec2> tap = TapZones::newTap(*input)) {
        // A tap on the HUD or on the visible hint prompt belongs to them and must not resize the
        // ball.
        if (!zones.inHud(*tap) && !tapOverlapsWithShowHint(*tap)) {
            if (zones.shrinks(*tap)) {
                startTapAnimation(AnimType::Shrink, tap->x, tap->y);
                shrinkClicked();
            } else {
                startTapAnimation(AnimType::Grow, tap->x, tap->y);
                growClicked();
            }
        }
    }
    if (controls::growPressed(*input)) {
        // A key has no touch position, so its indicator appears at a fixed spot.
        startTapAnimation(AnimType::Grow, 45, 45);
        growClicked();
    } else if (controls::shrinkPressed(*input)) {
        startTapAnimation(AnimType::Shrink, 45, 45);
        shrinkClicked();
    }
}

bool sphereControl::tapOverlapsWithShowHint(const Vec2& tap) const {
    if (!sharedState.hintIsShowing) return false;
    Input* input = this->input();
    return input && TapZones::of(*input).onHintPrompt(tap);
}
