#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of game/levels: the tutorial, the scripts of single levels and their animators.
void registerLevelComponents(tovrel::ComponentRegistry& registry);
