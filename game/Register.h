#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of the game, for scene files and tools.
void registerGameComponents(tovrel::ComponentRegistry& registry);
