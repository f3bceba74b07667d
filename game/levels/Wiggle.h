#pragma once
#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// Jiggles a prop out to a random nearby point and back, again and again.
class Wiggle : public tovrel::Component {
    TOVREL_COMPONENT(Wiggle)
public:
    tovrel::Curve curve = tovrel::Curve::linear(0, 0, 1, 1);  // over [0, 1]
    tovrel::Vec3 distance{0.2f, 0.2f, 0.2f};                  // largest offset per axis, world units
    float speed = 1;                                          // seconds for one out-and-back

    const tovrel::Vec3& getStartPos() const { return startPos; }
    const tovrel::Vec3& getToPos() const { return toPos; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    void chooseTarget();

    tovrel::Vec3 startPos{0};
    tovrel::Vec3 toPos{0};
    float timeStart = 0;  // game seconds since the engine started
    bool still = false;   // a speed of zero or less: no motion at all
};
