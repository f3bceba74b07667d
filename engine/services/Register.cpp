/*
 * Makes CameraShake known to the component registry that the caller passes in.
 */
#include "engine/services/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/services/CameraShake.h"

namespace tovrel {

void registerServiceComponents(ComponentRegistry& registry) { registry.add<CameraShake>(); }

}  // namespace tovrel
