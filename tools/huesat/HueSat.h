#pragma once
#include <array>
#include <cstdint>
#include <vector>

// Hue-saturation histograms of screenshots, to tell whether two pictures share their colours.
namespace huesat {

inline constexpr int kHueBins = 30;
inline constexpr int kSaturationBins = 32;
using Histogram = std::array<double, kHueBins * kSaturationBins>;

// The normalised histogram (sums to 1) of the RGBA pixels (rows from the top) of a w x h picture,
// leaving out the top `skipTopRows` rows (a HUD strip). Hue and saturation as in HSV.
Histogram of(const std::vector<std::uint8_t>& rgba, int w, int h, int skipTopRows = 0);
// Sum of the bin-wise minima of two normalised histograms: 1 for the same colours, 0 for none shared.
double intersection(const Histogram& a, const Histogram& b);

}  // namespace huesat
