#pragma once
namespace tovrel {
class ComponentRegistry;
// Input defines no components today; the function exists so every folder registers alike.
void registerInputComponents(ComponentRegistry& registry);
}  // namespace tovrel
