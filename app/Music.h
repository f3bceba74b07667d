#pragma once
#include <string>

namespace tovrel {

class Engine;

// Until the menu scene exists, the game starts straight in a level: make the one music player the
// menu would have made, and start the songs that a level of this scene's kind plays.
void startMusicFor(Engine& engine, const std::string& sceneName);

}  // namespace tovrel
