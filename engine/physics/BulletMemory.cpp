/*
 * Recycles Bullet's memory through one free list per power-of-two block size. A header in front of
 * each block records its class, which is how giveBack finds the right list without being told a
 * size. Blocks too large for a class bypass the lists both ways. A single mutex guards the lists.
 */
#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace tovrel::bullet_memory {
namespace {

constexpr int kSmallestClass = 5;   // 32 bytes
constexpr int kLargestClass = 16;   // 64 KiB; larger blocks (the contact pools) go straight to the heap
// Header mark for a block outside the classes; it cannot match a real class, which runs from 5 to
// 16.
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
constexpr std::size_t kHeader = 16;  // keeps the block as aligned as malloc's

struct FreeBlock {
    FreeBlock* next;
};

std::mutex gGuard;
std::array<FreeBlock*, kLargestClass + 1> gFree{};
void* (*gUpstream)(std::size_t) = &std::malloc;

// A request for 100 bytes needs 116 with its header and gets class 7, 128 bytes.
int classOf(std::size_t bytes) {
    int c = kSmallestClass;
    while ((std::size_t(1) << c) < bytes) ++c;
    return c;
}

}  // namespace

void* take(std::size_t size) {
    const std::size_t bytes = size + kHeader;
    if (bytes > (std::size_t(1) << kLargestClass)) {
        auto* base = static_cast<unsigned char*>(gUpstream(bytes));
        if (!base) return nullptr;
        *reinterpret_cast<std::uint32_t*>(base) = kLarge;
        return base + kHeader;
    }
    const int c = classOf(bytes);
    unsigned char* base = nullptr;
    {
        std::lock_guard lock(gGuard);
        if (FreeBlock* b = gFree[size_t(c)]) {
            gFree[size_t(c)] = b->next;
            base = reinterpret_cast<unsigned char*>(b);
        }
    }
    // Allocates the full class size, not just the bytes asked for, so the block can later serve
    // any request of its class.
    if (!base) base = static_cast<unsigned char*>(gUpstream(std::size_t(1) << c));
    if (!base) return nullptr;
    *reinterpret_cast<std::uint32_t*>(base) = static_cast<std::uint32_t>(c);
    return base + kHeader;
}

void giveBack(void* p) {
    if (!p) return;
    unsigned char* base = static_cast<unsigned char*>(p) - kHeader;
    const std::uint32_t c = *reinterpret_cast<const std::uint32_t*>(base);
    if (c == kLarge) {
        std::free(base);
        return;
    }
    std::lock_guard lock(gGuard);
    auto* b = reinterpret_cast<FreeBlock*>(base);
    // The link overwrites the header, so the class has to be read first; take writes it again on
    // reuse.
    b->next = gFree[c];
    gFree[c] = b;
}

namespace {
const bool gInstalled = [] {
    // Has to precede Bullet's first allocation, since giveBack expects its own header before every
    // block it receives.
    btAlignedAllocSetCustom(take, giveBack);
    return true;
}();
}  // namespace

bool installed() { return gInstalled; }

void setUpstream(void* (*alloc)(std::size_t)) {
    std::lock_guard lock(gGuard);
    gUpstream = alloc ? alloc : &std::malloc;
}

}  // namespace tovrel::bullet_memory
