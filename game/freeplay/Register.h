#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of game/freeplay: the five endless generators and their shared rules.
void registerFreeplayComponents(tovrel::ComponentRegistry& registry);
