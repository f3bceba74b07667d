#pragma once
#include "game/core/SharedState.h"

// The level's hint prompt and panel. For now only the flag the sphere's input reads.
class HintHandler {
public:
    // The hint prompt is on screen; its button area does not count as a tap.
    static bool& hintIsShowing;
};
