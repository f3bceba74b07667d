#pragma once
#include "game/core/SharedState.h"

// The tutorial level's script. For now only the gate the sphere's frame loop waits on.
class IntroLevelScript {
public:
    // Until the player has dismissed the tutorial's shrink prompt, level 0 takes no input.
    static inline bool& shrinkPromptDismissed = sharedState.shrinkPromptDismissed;
};
