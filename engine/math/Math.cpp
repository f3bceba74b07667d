/*
 * Converts colours between RGB and HSV and rotations between Euler angles and quaternions, and
 * supplies clamped blending and damped following. The Euler functions share one axis order, so the
 * matrix terms read in eulerFromQuat must change together with the product in quatFromEuler.
 * smoothDampAngle reduces to smoothDamp once deltaAngle has chosen the shorter way round.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace tovrel {

Hsv rgbToHsv(const Color& c) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? d / mx : 0;
    if (d <= 0) {
        out.h = 0;
        return out;
    }
    // Hue is first measured in sixths of the circle, offset by the largest channel: 0 for red, 2
    // for green, 4 for blue. For (1, 0, 0.5) it is -0.5, which wraps to 5.5 and ends as about
    // 0.917.
    float h;
    if (mx == c.r) {
        h = (c.g - c.b) / d;
        if (h < 0) h += 6;
    } else if (mx == c.g) {
        h = (c.b - c.r) / d + 2;
    } else {
        h = (c.r - c.g) / d + 4;
    }
    out.h = h / 6.0f;
    return out;
}

Color hsvToRgb(const Hsv& hsv) {
    float h = hsv.h - std::floor(hsv.h);  // wrap so shifted hues stay valid
    float s = std::clamp(hsv.s, 0.0f, 1.0f);
    float v = hsv.v;
    if (s <= 0) return {v, v, v, 1};
    float hh = h * 6.0f;
    // A tiny negative hue can round up to exactly 1 when wrapped, making hh 6; the modulo brings
    // that back to sector 0.
    int i = static_cast<int>(std::floor(hh)) % 6;
    float f = hh - std::floor(hh);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat quatFromEuler(const Vec3& d) {
    return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

static float wrap360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would break the
    // half-open range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 eulerFromQuat(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    Mat4 m = glm::mat4_cast(q);
    // m = Ry * Rx * Rz; column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = ±90 degrees the cosine of x vanishes, and with it both arguments of each atan2
    // below, so y and z can no longer be told apart.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { t = clamp01(t); return a + (b - a) * t; }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { t = clamp01(t); return a + (b - a) * t; }
Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// From 350 to 10 the raw difference is -340, which becomes 20; from 10 to 350 it is 340, which
// becomes -20.
float deltaAngle(float fromDegrees, float toDegrees) {
    float d = std::fmod(toDegrees - fromDegrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Written as a negation so that a NaN step is turned away along with zero and negative ones;
    // the division by deltaTime further down relies on this.
    if (!(deltaTime > 0)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    // A spring of this stiffness settles in about smoothTime; the rational form of exp(-x) keeps it
    // stable for any step.
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step has passed the target, as with current 0, target 1 and out 1.02. Snapping
    // also leaves velocity at 0, so the next call starts from rest.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = (out - target) / deltaTime;
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Moves the target onto the same turn as current: 350 towards 10 becomes 350 towards 370. The
    // result can therefore leave the range 0 to 360.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, deltaTime);
}

}  // namespace tovrel
