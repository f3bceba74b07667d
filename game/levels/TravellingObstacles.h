#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

// A wall of obstacles that travels against an x axis at a steady speed, in game time: its own x
// (it turns with the wall) or the world's (whatever the wall's rotation).
class TravellingObstacles : public tovrel::Component {
public:
    tovrel::Handle<tovrel::Object> obstacles;

    void describe(tovrel::Describer& d) override;
    void onFrame() override;

protected:
    TravellingObstacles(float speed, tovrel::Space space) : speed_(speed), space_(space) {}

private:
    float speed_;
    tovrel::Space space_;
};
