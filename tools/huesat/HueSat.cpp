/*
 * Bins each pixel by hue and saturation and turns the counts into shares of the picture, so that
 * pictures of different sizes can be compared by how far their histograms overlap. Brightness and
 * alpha play no part.
 */
#include "tools/huesat/HueSat.h"

#include <algorithm>

namespace huesat {

Histogram of(const std::vector<std::uint8_t>& rgba, int w, int h, int skipTopRows) {
    Histogram hist{};
    double total = 0;
    for (int y = std::max(0, skipTopRows); y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
            double hue = 0;
            // A grey pixel has no hue: it keeps hue 0 and saturation 0 and lands in bin 0.
            if (d > 0) {
                if (hi == r)
                    hue = (g - b) / d;
                else if (hi == g)
                    hue = 2 + (b - r) / d;
                else
                    hue = 4 + (r - g) / d;
                hue /= 6;
                // Red with more blue than green comes out negative: (1, 0, 0.5) gives -0.083,
                // which wraps to 0.917, hue bin 27.
                if (hue < 0) hue += 1;
            }
            const double sat = hi > 0 ? d / hi : 0;
            // A value of exactly 1 would index one past the last bin.
            const int hb = std::min(kHueBins - 1, static_cast<int>(hue * kHueBins));
            const int sb = std::min(kSaturationBins - 1, static_cast<int>(sat * kSaturationBins));
            hist[static_cast<size_t>(hb * kSaturationBins + sb)] += 1;
            total += 1;
        }
    // With every row skipped the histogram stays all zero, and its intersection with any other is
    // 0.
    if (total > 0)
        for (double& v : hist) v /= total;
    return hist;
}

double intersection(const Histogram& a, const Histogram& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::min(a[i], b[i]);
    return sum;
}

}  // namespace huesat
