// Bullet allocates through its own hook, not operator new: route it through the counter too, so
// a physics container that grows in a frame shows up in the figures.
#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

#include "bench/support/AllocCounter.h"

namespace {

void* countedAlloc(std::size_t size) {
    benchalloc::countForeign();
    return std::malloc(size);
}

const bool installed = [] {
    btAlignedAllocSetCustom(countedAlloc, std::free);
    return true;
}();

}  // namespace
