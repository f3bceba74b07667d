#pragma once
#include "engine/math/Math.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

// Light from far away along the object's forward axis. The renderer uses the first active one.
class DirectionalLight : public Component {
    TOVREL_COMPONENT(DirectionalLight)
public:
    Color color = Color::white();
    float intensity = 1;

    Vec3 direction() const;

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;

private:
    detail::RenderListEntry<DirectionalLight> listed_;
};

}  // namespace tovrel
