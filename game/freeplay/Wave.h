#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/freeplay/FreePlayRun.h"

class ObjectsSine;

// The endless "Wave" level: the floor's pieces ripple along a wave that speeds up for as long as
// the run lasts; falling below -5 ends the run, scored by the time survived.
class Wave : public tovrel::Component {
    TOVREL_COMPONENT(Wave)
public:
    static constexpr float LOSS_HEIGHT = -5;  // metres
    static constexpr float SPEED_UP = 0.01f;  // radians per second, per second of play

    tovrel::Handle<tovrel::Object> sphere;
    tovrel::Handle<tovrel::Object> waveControl;  // carries the ObjectsSine

    void checkIfLost();
    const FreePlayRun& run() const { return run_; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    FreePlayRun run_;
    tovrel::Handle<ObjectsSine> sine_;
};
