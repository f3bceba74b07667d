/*
 * Adds the render module's seven component types to the registry the caller passes in.
 */
#include "engine/render/Register.h"

#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

// The full class headers are included above because add() is instantiated with each concrete type,
// while callers need only the forward declaration.
void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>();
    registry.add<MeshRenderer>();
    registry.add<PointLight>();
    registry.add<DirectionalLight>();
    registry.add<TrailRenderer>();
    registry.add<ParticleSystem>();
    registry.add<RenderSettings>();
}

}  // namespace tovrel
