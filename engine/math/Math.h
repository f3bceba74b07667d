#pragma once
// Vector and rotation aliases over GLM. The world is left-handed (see the build flags).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tovrel {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Red, green, blue, alpha; each 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    Vec4 vec() const { return {r, g, b, a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
};

struct Hsv {
    float h = 0, s = 0, v = 0;  // each 0 to 1
};

Hsv rgbToHsv(const Color& c);
// Alpha of the result is 1.
Color hsvToRgb(const Hsv& hsv);

// Euler angles in degrees; the rotation applies z, then x, then y.
Quat quatFromEuler(const Vec3& degrees);
// Angles in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);

// Fraction of the way from a to b, clamped to 0..1.
float clamp01(float t);
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);

// The shortest signed difference from one angle to another, degrees in [-180, 180].
float deltaAngle(float fromDegrees, float toDegrees);
// Critically damped approach of `current` to `target` over about `smoothTime` seconds; `velocity`
// carries the approach's speed between calls. Never overshoots the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
// The same for angles in degrees, along the shorter way round.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime);

constexpr Vec3 kRight{1, 0, 0};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kForward{0, 0, 1};

}  // namespace tovrel
