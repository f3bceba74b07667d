/*
 * Samples a colour over time from two independent key lists, one for rgb and one for alpha. The
 * constructor and both factories pass through setKeys, which clamps and sorts each list. That
 * order lets evaluate find the surrounding pair of keys with one forward scan per list.
 */
#include "engine/render/Gradient.h"

#include <algorithm>

namespace tovrel {

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    setKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::constant(const Color& c) {
    return Gradient({{c, 0}}, {{c.a, 0}});
}

Gradient Gradient::twoColor(const Color& a, const Color& b) {
    return Gradient({{a, 0}, {b, 1}}, {{a.a, 0}, {b.a, 1}});
}

void Gradient::setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    for (auto& k : colorKeys) k.time = clamp01(k.time);
    for (auto& k : alphaKeys) k.time = clamp01(k.time);
    // Stable, so keys with equal times keep the order they were given in: with A then B both at
    // 0.5 between other keys, times just below 0.5 blend towards A and 0.5 itself starts from B, a
    // hard step.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

namespace {

// Index of the last key at or before t, given keys sorted by time; the fraction towards the next.
template <class K>
std::pair<size_t, float> locate(const std::vector<K>& keys, float t) {
    // front() needs at least one key; evaluate skips empty lists before calling.
    if (t <= keys.front().time) return {0, 0.0f};
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (t < keys[i + 1].time) {
            float span = keys[i + 1].time - keys[i].time;
            // Keys at 0.2 and 0.6 with t = 0.3 give 0.1 / 0.4 = 0.25.
            return {i, span > 0 ? (t - keys[i].time) / span : 0.0f};
        }
    }
    return {keys.size() - 1, 0.0f};
}

}  // namespace

Color Gradient::evaluate(float t) const {
    t = clamp01(t);
    Color out = Color::white();
    if (!colorKeys_.empty()) {
        auto [i, f] = locate(colorKeys_, t);
        const Color& a = colorKeys_[i].color;
        const Color& b = colorKeys_[std::min(i + 1, colorKeys_.size() - 1)].color;
        out = Color(lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), 1);
    }
    if (!alphaKeys_.empty()) {
        auto [i, f] = locate(alphaKeys_, t);
        out.a = lerp(alphaKeys_[i].alpha, alphaKeys_[std::min(i + 1, alphaKeys_.size() - 1)].alpha, f);
    }
    return out;
}

}  // namespace tovrel
