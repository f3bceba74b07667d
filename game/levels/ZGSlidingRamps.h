#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "game/levels/Ramp.h"

// Five ramps that slide to and fro along the level in zero gravity.
class ZGSlidingRamps : public tovrel::Component {
    TOVREL_COMPONENT(ZGSlidingRamps)
public:
    tovrel::Handle<tovrel::Object> ramp1, ramp2, ramp3, ramp4, ramp5;

    const std::vector<Ramp>& getRamps() const { return ramps; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    std::vector<Ramp> ramps;
};
