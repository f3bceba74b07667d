/*
 * Maps each level action to its key and pad names, joined by "or", so one press on either device
 * is enough. The functions hold no state and ask only the Input they are given.
 */
#include "game/core/Controls.h"

#include "engine/input/Input.h"

namespace controls {

bool growPressed(const tovrel::Input& in) {
    return in.getKeyDown("up") || in.getKeyDown("pad right shoulder") || in.getKeyDown("pad b");
}

bool shrinkPressed(const tovrel::Input& in) {
    return in.getKeyDown("down") || in.getKeyDown("pad left shoulder") || in.getKeyDown("pad x");
}

bool pausePressed(const tovrel::Input& in) { return in.getKeyDown("escape") || in.getKeyDown("pad start"); }

bool restartPressed(const tovrel::Input& in) { return in.getKeyDown("r") || in.getKeyDown("pad back"); }

// Goes through the named button "Submit", so its bindings are set in the input setup and not here.
bool confirmPressed(const tovrel::Input& in) { return in.getButtonDown("Submit"); }

}  // namespace controls
