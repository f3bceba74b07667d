/*
 * Stores keys in time order and interpolates between the two that surround the requested time. The
 * constructor and both factories go through setKeys, which gives evaluate the sorted order its
 * binary search relies on.
 */
#include "engine/math/Curve.h"

#include <algorithm>

namespace tovrel {

Curve::Curve(std::vector<CurveKey> keys) { setKeys(std::move(keys)); }

void Curve::setKeys(std::vector<CurveKey> keys) {
    // The stable sort keeps keys with equal times in the order given, which decides the value on
    // each side of a step.
    std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // A number that passed both end tests lies strictly between the first and last times, so hi is
    // a real key with another before it.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const CurveKey& k) { return v < k.time; });
    const CurveKey& b = *hi;
    const CurveKey& a = *(hi - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment. For linear(0, 0, 2,
    // 4) at t = 1 the slope is 2 and the terms are 0 + 0.5 + 2 - 0.5 = 2.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool Curve::operator==(const Curve& o) const {
    if (keys_.size() != o.keys_.size()) return false;
    for (size_t i = 0; i < keys_.size(); ++i) {
        const auto &a = keys_[i], &b = o.keys_[i];
        if (a.time != b.time || a.value != b.value || a.inTangent != b.inTangent || a.outTangent != b.outTangent)
            return false;
    }
    return true;
}

}  // namespace tovrel
