/*
 * Adds the run recorder's component type to the registry passed in.
 */
#include "game/persistence/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/persistence/GameRecorderAndPlayer.h"

void registerPersistenceComponents(tovrel::ComponentRegistry& registry) { registry.add<GameRecorderAndPlayer>(); }
