/*
 * Adds the sphere, the fail flash and the screens' sounds to the registry it is handed.
 */
#include "game/core/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/FailFlash.h"
#include "game/core/UiSounds.h"
#include "game/core/sphereControl.h"

void registerCoreComponents(tovrel::ComponentRegistry& registry) {
    registry.add<sphereControl>();
    registry.add<FailFlash>();
    registry.add<UiSounds>();
}
