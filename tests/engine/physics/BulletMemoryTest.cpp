// Bullet's blocks are kept when given back and handed out again, so physics that has run a while
// takes nothing more from the heap.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/physics/BulletMemory.h"

namespace {

std::atomic<int> fromHeap{0};
void* counted(std::size_t size) {
    ++fromHeap;
    return std::malloc(size);
}

struct Counting {
    Counting() { tovrel::bullet_memory::setUpstream(counted); }
    ~Counting() { tovrel::bullet_memory::setUpstream(nullptr); }
};

TEST(BulletMemory, BlocksGivenBackAreHandedOutAgainAlignedAndWhole) {
    ASSERT_TRUE(tovrel::bullet_memory::installed());
    Counting counting;
    // Sizes around the classes' edges, a large one, and alignments Bullet asks for.
    const std::vector<std::size_t> sizes = {1, 15, 16, 17, 100, 1000, 4096, 65000, 70000, 1 << 20};
    std::vector<void*> first;
    for (std::size_t s : sizes) {
        void* p = btAlignedAlloc(s, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << s;
        std::memset(p, 0xAB, s);  // the whole block is the caller's
        first.push_back(p);
    }
    for (void* p : first) btAlignedFree(p);
    const int taken = fromHeap.load();
    // The same sizes again come from what was given back, the large ones from the heap.
    std::set<void*> again;
    for (std::size_t s : sizes) again.insert(btAlignedAlloc(s, 16));
    EXPECT_EQ(fromHeap.load() - taken, 2) << "only the blocks over 64 KiB are taken anew";
    for (void* p : again) btAlignedFree(p);
    btAlignedFree(nullptr);
}

}  // namespace
