#pragma once
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tovrel::assetgen {

// Flushes denormals while alive. Reverb tails otherwise decay into denormals and slow rendering
// many times over; setting it inside every renderer keeps the bytes the same whoever calls it.
class DenormalGuard {
public:
#if defined(__SSE__)
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr(saved_); }

private:
    unsigned int saved_;
#else
    DenormalGuard() = default;
#endif
public:
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}  // namespace tovrel::assetgen
