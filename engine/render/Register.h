#pragma once

namespace tovrel {

class ComponentRegistry;

// Camera, MeshRenderer, PointLight, DirectionalLight, TrailRenderer, ParticleSystem, RenderSettings.
void registerRenderComponents(ComponentRegistry& registry);

}  // namespace tovrel
