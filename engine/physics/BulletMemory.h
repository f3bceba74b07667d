#pragma once
#include <cstddef>

namespace tovrel::bullet_memory {

// Bullet takes small blocks and gives them back all through play (a new pair's algorithm, its
// island lists growing): this keeps the blocks it gave back, by size, and hands them out again,
// so once a level has run for a moment physics takes nothing more from the heap. What is kept is
// at most what Bullet once held at the same time. Installed before main, before Bullet's first block.
bool installed();

// Where new blocks come from (malloc unless set); a benchmark counts them there. Blocks are
// always given back with free.
void setUpstream(void* (*alloc)(std::size_t));

}  // namespace tovrel::bullet_memory
