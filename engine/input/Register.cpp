/*
 * Supplies an empty registration function, so calling it leaves the registry unchanged.
 */
#include "engine/input/Register.h"

#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

void registerInputComponents(ComponentRegistry&) {}

}  // namespace tovrel
