#pragma once
namespace tovrel {
class ComponentRegistry;
// AudioSource.
void registerAudioComponents(ComponentRegistry& registry);
}  // namespace tovrel
