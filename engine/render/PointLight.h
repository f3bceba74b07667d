#pragma once
#include "engine/math/Math.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

// Light from the object's position, fading to nothing at `range`.
class PointLight : public Component {
    TOVREL_COMPONENT(PointLight)
public:
    Color color = Color::white();
    float intensity = 1;
    float range = 10;  // metres

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;

private:
    detail::RenderListEntry<PointLight> listed_;
};

}  // namespace tovrel
