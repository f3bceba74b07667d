#include "game/effects/Register.h"

#include "engine/scene/ComponentRegistry.h"

void registerEffectsComponents(tovrel::ComponentRegistry& registry) {
    (void)registry;
}
