#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace tovrel {
class Rigidbody;
}

// An arrow that turns with the sphere's speed along the level: 90 degrees about y at rest,
// 7 degrees more for every unit per second to the right.
class Velocimeter : public tovrel::Component {
    TOVREL_COMPONENT(Velocimeter)
public:
    tovrel::Handle<tovrel::Object> sphere, arrow;

    // Euler angles of the arrow for a speed along x (units per second).
    static tovrel::Vec3 targetFor(float vx) { return {0, 90 + 7 * vx, 0}; }
    // `from` moved by the fraction `t` of the shortest turn towards `to`, per axis, in degrees.
    static tovrel::Vec3 turnTowards(const tovrel::Vec3& from, const tovrel::Vec3& to, float t);

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    tovrel::Handle<tovrel::Rigidbody> body_;  // the sphere's
};
