#include "game/freeplay/Register.h"

#include "engine/scene/ComponentRegistry.h"

void registerFreeplayComponents(tovrel::ComponentRegistry& registry) {
    (void)registry;
}
