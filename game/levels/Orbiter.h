#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// A hub whose children (red bodies, each a kinematic body of its own) circle it about the world's
// forward (z) axis through the hub, one turn every |period| seconds of game time: anticlockwise
// seen from the camera for a positive period, clockwise for a negative one. Each keeps the
// distance and the rotation it has in the scene; only where it stands on its circle changes.
// The hub may itself move: the circle goes with it. `phase` (0 to 1) is how far round they all
// start.
class Orbiter : public tovrel::Component {
    TOVREL_COMPONENT(Orbiter)
public:
    float period = 6;  // seconds for one turn; its sign is the direction
    float phase = 0;   // 0 to 1

    // Degrees the bodies have turned about the hub from their scene places at `seconds`.
    float angleAt(float seconds) const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onPhysicsStep() override;

private:
    void place();

    struct Body {
        tovrel::Handle<tovrel::Object> object;
        tovrel::Vec3 arm;  // from the hub, in the world, as the scene placed it
    };
    std::vector<Body> bodies;
    float elapsed = 0;
};
