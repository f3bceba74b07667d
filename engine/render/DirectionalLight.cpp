/*
 * Gives a light's unit direction and keeps it in the engine's render list from onCreate until
 * onDestroy, where onCreate's join is undone.
 */
#include "engine/render/DirectionalLight.h"

#include "engine/scene/Object.h"

namespace tovrel {

Vec3 DirectionalLight::direction() const { return glm::normalize(transform().forward()); }

void DirectionalLight::describe(Describer& d) {
    d.field("color", color);
    d.field("intensity", intensity, range(0, 1e6));
}

void DirectionalLight::onCreate() { listed_.join(this, engine()); }
void DirectionalLight::onDestroy() { listed_.leave(); }

}  // namespace tovrel
