#pragma once
#include <cstdint>
#include <cstdio>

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

// Where allocations come from: with TOVREL_ALLOC_TRACE set in the environment, a benchmark can
// record the call stack of every allocation it counts between startTracing() and stopTracing()
// (into storage made up front, so recording allocates nothing), and print them grouped by stack,
// most frequent first, with source lines.
bool tracingWanted();
void startTracing();
void stopTracing();
// The number of stacks recorded so far; dropTracesAfter(mark) forgets those recorded since, for
// a frame that turned out not to count.
std::size_t traceMark();
void dropTracesAfter(std::size_t mark);
void printTraces(std::FILE* out, const char* title);

}  // namespace benchalloc
