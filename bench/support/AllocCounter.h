#pragma once
#include <cstdint>

// Every benchmark binary links a counting global operator new, so a benchmark can report how
// many heap allocations the code it times makes.
namespace benchalloc {

// Allocations made by every thread since the process started.
std::uint64_t count();
// Counts one allocation made outside operator new (a library's own allocator hook).
void countForeign();

// Allocations made since construction (or the last restart()).
class Span {
public:
    Span() : start_(count()) {}
    void restart() { start_ = count(); }
    std::uint64_t allocations() const { return count() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace benchalloc
