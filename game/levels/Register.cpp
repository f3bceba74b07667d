#include "game/levels/Register.h"

#include "engine/scene/ComponentRegistry.h"

void registerLevelComponents(tovrel::ComponentRegistry& registry) {
    (void)registry;
}
