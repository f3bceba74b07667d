#pragma once
#include "engine/scene/Object.h"

namespace freeplay_test {

// A spawned copy is in play: not destroyed, nor given back to its spawner's pool (a kept copy's
// handle does not read empty; it waits destroyed until it is taken again).
inline bool inPlay(const tovrel::Handle<tovrel::Object>& h) { return h && !h->destroyPending(); }

}  // namespace freeplay_test
