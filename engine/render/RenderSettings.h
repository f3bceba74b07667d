#pragma once
#include "engine/render/RenderRegistry.h"
#include "engine/render/SceneLook.h"
#include "engine/scene/Component.h"

namespace tovrel {

// The scene's look (see SceneLook). The first active one in the scene counts; without one the
// renderer uses SceneLook's defaults.
class RenderSettings : public Component {
    TOVREL_COMPONENT(RenderSettings)
public:
    SceneLook look;

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;

private:
    detail::RenderListEntry<RenderSettings> listed_;
};

}  // namespace tovrel
