// Bullet allocates through its own hook, not operator new: the blocks the physics world's keeper
// of Bullet's memory takes from the heap go through the counter too, so a physics container that
// grows in a frame shows up in the figures (a block handed out again does not).
#include <cstdlib>

#include "bench/support/AllocCounter.h"
#include "engine/physics/BulletMemory.h"

namespace {

void* countedAlloc(std::size_t size) {
    benchalloc::countForeign();
    return std::malloc(size);
}

const bool installed = [] {
    tovrel::bullet_memory::setUpstream(countedAlloc);
    return true;
}();

}  // namespace
