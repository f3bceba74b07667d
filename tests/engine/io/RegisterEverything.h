#pragma once
// Every component type of the engine and the game in the global registry, as the game starts.
#include "game/Register.h"

namespace iotest {

inline void registerEverything() { registerAllComponents(); }

}  // namespace iotest
