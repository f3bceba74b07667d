#pragma once
#include <cstddef>
#include <new>

namespace tovrel::bullet_memory {

// Bullet takes small blocks and gives them back all through play (a new pair's algorithm, its
// island lists growing): this keeps the blocks it gave back, by size, and hands them out again,
// so once a level has run for a moment physics takes nothing more from the heap. What is kept is
// at most what Bullet once held at the same time. Installed before main, before Bullet's first block.
bool installed();

// Where new blocks come from (malloc unless set); a benchmark counts them there. Blocks are
// always given back with free.
void setUpstream(void* (*alloc)(std::size_t));

// A block from the keeper (16-byte aligned; nullptr when the heap has none), and back.
void* take(std::size_t size);
void giveBack(void* block);

// The physics world's own records of bodies and colliders come and go with the objects they stand
// for (a ball that drops in the middle of play): from the keeper too.
struct Kept {
    static void* operator new(std::size_t size) {
        if (void* p = take(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) { giveBack(p); }
};

template <class T>
struct KeptAllocator {
    using value_type = T;
    KeptAllocator() = default;
    template <class U>
    KeptAllocator(const KeptAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* p = take(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { giveBack(p); }
    template <class U>
    bool operator==(const KeptAllocator<U>&) const {
        return true;
    }
};

}  // namespace tovrel::bullet_memory
