#pragma once
// Bit-for-bit equality of small values (vectors, quaternions, floats): -0 differs from 0, a NaN
// equals the same NaN. Words are loaded and compared without a branch or a library call, which
// the checks run for every object every step cannot afford.
#include <cstdint>
#include <cstring>

namespace tovrel {

namespace bits_detail {
template <class W>
W load(const unsigned char* p) {
    W v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace bits_detail

// Zero exactly when a and b hold the same bits.
template <class V>
std::uint64_t bitDifference(const V& a, const V& b) {
    static_assert(sizeof(V) % 4 == 0 && sizeof(V) <= 16, "for floats, vectors and quaternions");
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    std::uint64_t d = 0;
    std::size_t i = 0;
    for (; i + 8 <= sizeof(V); i += 8) d |= bits_detail::load<std::uint64_t>(x + i) ^ bits_detail::load<std::uint64_t>(y + i);
    if (i < sizeof(V)) d |= bits_detail::load<std::uint32_t>(x + i) ^ bits_detail::load<std::uint32_t>(y + i);
    return d;
}

template <class V>
bool sameBits(const V& a, const V& b) {
    return bitDifference(a, b) == 0;
}

}  // namespace tovrel
