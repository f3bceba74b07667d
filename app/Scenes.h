#pragma once
#include <map>
#include <string>

namespace tovrel {

class Engine;

// Every shipped scene becomes loadable by name; broken ones are logged and left out, and returned
// with why.
std::map<std::string, std::string> registerGameScenes(Engine& engine);
// The loadable scene names, comma separated, for error messages.
std::string sceneList(Engine& engine);
// Validates every shipped content file: prints the first error and returns 1, or returns 0.
int checkShippedContent();

}  // namespace tovrel
