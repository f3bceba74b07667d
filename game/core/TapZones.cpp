/*
 * Takes screen size and fresh taps from the input; while a second finger is down, no tap counts as
 * new.
 */
#include "game/core/TapZones.h"

#include "engine/input/Input.h"

TapZones TapZones::of(const tovrel::Input& input) { return {input.screenWidth(), input.screenHeight()}; }

std::optional<tovrel::Vec2> TapZones::newTap(const tovrel::Input& input) {
    if (input.touchCount() == 1 && input.touch(0).phase == tovrel::TouchPhase::Began) return input.touch(0).position;
    return std::nullopt;
}
