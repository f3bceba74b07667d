#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "game/levels/Ramp.h"

// Four ramps that rise and sink under the sphere's path.
class RisingRamps : public tovrel::Component {
    TOVREL_COMPONENT(RisingRamps)
public:
    tovrel::Handle<tovrel::Object> ramp1, ramp2, ramp3, ramp4;

    const std::vector<Ramp>& getRamps() const { return ramps; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    std::vector<Ramp> ramps;
};
