#pragma once
#include <string>

namespace tovrel {

class Engine;

// Every shipped scene becomes loadable by name; each is read and validated only when it is loaded.
void registerGameScenes(Engine& engine);
// The loadable scene names, comma separated, for error messages.
std::string sceneList(Engine& engine);
// Validates every shipped content file: prints the first error and returns 1, or returns 0.
int checkShippedContent();

}  // namespace tovrel
