#pragma once
#include "engine/scene/Component.h"

// Shows the zero-gravity instructions for the level's first seconds.
class ZGLevel4 : public tovrel::Component {
    TOVREL_COMPONENT(ZGLevel4)
public:
    static constexpr float SHOW_SECONDS = 6;

    tovrel::Handle<tovrel::Object> zeroGInstructionsPanel;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

private:
    float totalTime = 0;  // seconds of game time
};
