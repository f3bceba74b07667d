#pragma once
// Every operator new of this test binary is counted (CountedHeap.cpp replaces them).
#include <cstdint>

namespace counted_heap {

// Allocations made so far by the whole process.
std::uint64_t allocations();

}  // namespace counted_heap
