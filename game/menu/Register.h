#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of game/menu: the main menu, settings, rating prompt.
void registerMenuComponents(tovrel::ComponentRegistry& registry);
