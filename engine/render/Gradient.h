#pragma once
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

struct GradientColorKey {
    Color color;  // alpha ignored; the alpha keys decide it
    float time = 0;  // 0 to 1
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;  // 0 to 1
    bool operator==(const GradientAlphaKey&) const = default;
};

// Colour along 0..1 from colour keys and alpha keys, each blended linearly between neighbours and
// held before the first and after the last key. No keys: white and opaque.
class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    static Gradient constant(const Color& c);
    // From a to b, alpha included.
    static Gradient twoColor(const Color& a, const Color& b);

    Color evaluate(float t) const;
    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
    // Keys are kept sorted by time.
    void setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    bool operator==(const Gradient&) const = default;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace tovrel
