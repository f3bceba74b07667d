#pragma once
#include "engine/input/Input.h"
#include "engine/math/Math.h"

// What the free cameras share: the speed keys and the rotation limits.
namespace fly_controls {

// Units per second: times `fast` while left shift is held, else times `slow` while left control is.
inline float moveSpeed(const tovrel::Input* input, float normal, float slow, float fast) {
    if (input && input->getKey("left shift")) return normal * fast;
    if (input && input->getKey("left ctrl")) return normal * slow;
    return normal;
}

// limits.x is the minimum, limits.y the maximum.
inline float limit(float value, bool apply, const tovrel::Vec2& limits) {
    if (!apply) return value;
    return value < limits.x ? limits.x : (value > limits.y ? limits.y : value);
}

}  // namespace fly_controls
