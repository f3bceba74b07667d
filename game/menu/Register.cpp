#include "game/menu/Register.h"

#include "engine/scene/ComponentRegistry.h"

void registerMenuComponents(tovrel::ComponentRegistry& registry) {
    (void)registry;
}
