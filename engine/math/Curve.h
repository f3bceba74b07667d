#pragma once
#include <vector>

namespace tovrel {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A keyframed curve: cubic Hermite between keys, end values held outside them.
class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);
    static Curve constant(float value);
    static Curve linear(float t0, float v0, float t1, float v1);

    float evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    void setKeys(std::vector<CurveKey> keys);
    bool operator==(const Curve&) const;

private:
    std::vector<CurveKey> keys_;  // sorted by time
};

}  // namespace tovrel
