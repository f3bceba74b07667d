#include "engine/render/DirectionalLight.h"

#include "engine/render/RenderRegistry.h"
#include "engine/scene/Object.h"

namespace tovrel {

using List = detail::RenderList<DirectionalLight>;

DirectionalLight::~DirectionalLight() { List::remove(this, registered_); }

Vec3 DirectionalLight::direction() const { return glm::normalize(transform().forward()); }

void DirectionalLight::describe(Describer& d) {
    d.field("color", color);
    d.field("intensity", intensity, range(0, 1e6));
}

void DirectionalLight::onCreate() { List::add(this, registered_); }
void DirectionalLight::onDestroy() { List::remove(this, registered_); }

}  // namespace tovrel
