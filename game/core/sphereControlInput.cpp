// The sphere's input: a tap on the left half shrinks it, on the right half grows it; arrow keys too.
#include "game/core/sphereControl.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "game/core/Controls.h"

using namespace tovrel;

Input* sphereControl::input() const {
    if (!inputSystem) inputSystem = engine().system<Input>();
    return inputSystem;
}

void sphereControl::detectUserInput() {
    Input* input = this->input();
    if (!input) return;
    const int W = input->screenWidth();
    const int H = input->screenHeight();
    if (input->touchCount() == 1 && input->touch(0).phase == TouchPhase::Began) {
        const Vec2 tap = input->touch(0).position;
        // The top fifth belongs to the HUD.
        if (tap.y < static_cast<float>(H - H / 5) && !tapOverlapsWithShowHint(tap)) {
            if (tap.x < static_cast<float>(W / 2)) {
                startTapAnimation(AnimType::Shrink, tap.x, tap.y);
                shrinkClicked();
            } else {
                startTapAnimation(AnimType::Grow, tap.x, tap.y);
                growClicked();
            }
        }
    }
    if (controls::growPressed(*input)) {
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
    if (!input) return false;
    const int W = input->screenWidth();
    const int H = input->screenHeight();
    return tap.y < static_cast<float>(H / 5) && tap.x > static_cast<float>(W / 3) &&
           tap.x < static_cast<float>(W - W / 3);
}
