#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of the game, for scene files and tools.
void registerGameComponents(tovrel::ComponentRegistry& registry);

// Every component type of the engine and the game into the global registry, once.
void registerAllComponents();
