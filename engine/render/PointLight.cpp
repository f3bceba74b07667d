#include "engine/render/PointLight.h"

#include "engine/render/RenderRegistry.h"

namespace tovrel {

using List = detail::RenderList<PointLight>;

PointLight::~PointLight() { List::remove(this, registered_); }

void PointLight::describe(Describer& d) {
    d.field("color", color);
    d.field("intensity", intensity, tovrel::range(0, 1e6));
    d.field("range", this->range, tovrel::range(0, 1e6));
}

void PointLight::onCreate() { List::add(this, registered_); }
void PointLight::onDestroy() { List::remove(this, registered_); }

}  // namespace tovrel
