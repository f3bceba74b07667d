#pragma once
namespace tovrel {
class ComponentRegistry;
// CameraShake.
void registerServiceComponents(ComponentRegistry& registry);
}  // namespace tovrel
