#pragma once
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// A chase camera: stays behind its target along the target's heading, at a height and a distance
// that ease towards their wanted values; the faster the target, the further back.
class SmoothFollowCamera : public tovrel::Component {
    TOVREL_COMPONENT(SmoothFollowCamera)
public:
    tovrel::Handle<tovrel::Object> target;
    tovrel::Vec3 offset{0, 0, 0};  // y: height above the target; z: base distance behind it
    float heightDamping = 2;       // per second
    tovrel::Handle<tovrel::Rigidbody> targetRigidbody;
    float rotationSnapTime = 0.3f;   // seconds
    float distanceSnapTime = 0;      // seconds
    float distanceMultiplier = 0;    // extra distance per unit of the target's speed

    float usedDistance = 0;
    float wantedRotationAngle = 0;  // degrees
    float wantedHeight = 0;
    float currentRotationAngle = 0;  // degrees
    float currentHeight = 0;
    tovrel::Vec3 wantedPosition{0, 0, 0};
    tovrel::Vec3 velocity{0, 0, 0};  // y: the heading's smoothing speed, z: the distance's

    void describe(tovrel::Describer& d) override;
    void onAfterFrame() override;
};
