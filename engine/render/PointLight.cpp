/*
 * Describes a light's settings and keeps it listed with its engine while it exists, for frame
 * building.
 */
#include "engine/render/PointLight.h"

namespace tovrel {

void PointLight::describe(Describer& d) {
    d.field("color", color);
    // Qualified because the member range hides the function of that name.
    d.field("intensity", intensity, tovrel::range(0, 1e6));
    d.field("range", this->range, tovrel::range(0, 1e6));
}

void PointLight::onCreate() { listed_.join(this, engine()); }
void PointLight::onDestroy() { listed_.leave(); }

}  // namespace tovrel
