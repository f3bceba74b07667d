/*
 * Replaces the global operator new and delete so that heap allocations can be counted and, on
 * request, traced to their call stacks. Each form of new passes through tally(), which raises an
 * atomic counter and, while tracing is on, stores raw return addresses in a fixed array;
 * countForeign() enters at the same point. Addresses become source lines only in printTraces(),
 * since that step allocates and starts child processes. startTracing() has to run before any stack
 * is recorded, and printTraces() empties the array for the next round.
 */
#include "bench/support/AllocCounter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocations{0};

// Stacks of traced allocations, in fixed storage: the recorder runs inside operator new.
constexpr int kDepth = 20;
// Once this many stacks are held, further ones are dropped, while the allocation count goes on
// rising.
constexpr std::size_t kMaxTraces = 20000;
struct Stack {
    int depth = 0;
    std::array<void*, kDepth> frames{};
};
Stack* traces = nullptr;
std::size_t traceCount = 0;
std::atomic<bool> tracing{false};
// Set while this thread is inside backtrace(): an allocation made there would otherwise enter
// record() again and recurse.
thread_local bool inRecorder = false;

void record() {
    if (!tracing.load(std::memory_order_relaxed) || inRecorder || traceCount >= kMaxTraces) return;
    inRecorder = true;
    Stack& s = traces[traceCount++];
    s.depth = backtrace(s.frames.data(), kDepth);
    inRecorder = false;
}

void tally() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    record();
}

void* allocate(std::size_t size) {
    tally();
    // malloc(0) may return null, which orThrow() would report as out of memory; operator new owes
    // a non-null pointer even for zero bytes.
    if (size == 0) size = 1;
    return std::malloc(size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    tally();
    // For example, 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

// "function at file:line" of a return address, through addr2line on the module that holds it.
std::string lookUp(void* address);
std::string describe(void* address) {
    // addr2line reads the whole binary's debug information each time: ask once per address.
    static std::map<void*, std::string> known;
    auto it = known.find(address);
    if (it == known.end()) it = known.emplace(address, lookUp(address)).first;
    return it->second;
}

std::string lookUp(void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return "?";
    // A return address points after the call; one byte back is inside it.
    const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
    char command[1024];
    std::snprintf(command, sizeof command, "addr2line -f -C -i -e '%s' 0x%lx 2>/dev/null", info.dli_fname,
                  static_cast<unsigned long>(offset));
    std::string text;
    if (std::FILE* p = popen(command, "r")) {
        char line[1024];
        int n = 0;
        while (std::fgets(line, sizeof line, p)) {
            line[std::strcspn(line, "\n")] = 0;
            // addr2line prints pairs of lines, function then place, so even lines are names. With
            // inlining, the pairs join up as "f at a.h:3 <- inlined in g at b.cpp:9".
            text += (n++ % 2 == 0) ? (n > 1 ? " <- inlined in " : "") + std::string(line) : " at " + std::string(line);
        }
        pclose(p);
    }
    return text.empty() ? info.dli_fname : text;
}

}  // namespace

namespace benchalloc {
std::uint64_t count() { return allocations.load(std::memory_order_relaxed); }
void countForeign() { tally(); }

bool tracingWanted() { return std::getenv("TOVREL_ALLOC_TRACE") != nullptr; }

void startTracing() {
    // The storage must exist before the flag is set, because record() indexes it without a null
    // check. Later calls reuse it.
    if (!traces) {
        traces = new Stack[kMaxTraces];
        void* warm[2];
        backtrace(warm, 2);  // the first call loads the unwinder, which allocates
    }
    tracing = true;
}

void stopTracing() { tracing = false; }
std::size_t traceMark() { return traceCount; }
// With 55 stacks and a mark of 40, the last 15 are forgotten; a mark above the current count
// changes nothing.
void dropTracesAfter(std::size_t mark) { traceCount = std::min(traceCount, mark); }

void printTraces(std::FILE* out, const char* title) {
    // The containers and strings below allocate, and would add their own stacks to the array being
    // read.
    const bool was = tracing.exchange(false);
    std::map<std::vector<void*>, int> byStack;
    for (std::size_t i = 0; i < traceCount; ++i) {
        const Stack& s = traces[i];
        // Only the first depth entries form the key: slots are reused, so those beyond may be left
        // from an earlier, deeper stack.
        byStack[std::vector<void*>(s.frames.begin(), s.frames.begin() + s.depth)]++;
    }
    std::vector<std::pair<int, std::vector<void*>>> sorted;
    for (auto& [stack, n] : byStack) sorted.emplace_back(n, stack);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(out, "== %s: %zu traced allocations, %zu stacks\n", title, traceCount, sorted.size());
    for (const auto& [n, stack] : sorted) {
        std::fprintf(out, "-- %d x\n", n);
        // The benchmark's own frames below the code it times say nothing.
        for (void* frame : stack) {
            const std::string where = describe(frame);
            if (where.find("benchmark::") != std::string::npos) break;
            // The counter itself.
            if (where.find("AllocCounter.cpp") != std::string::npos) continue;
            std::fprintf(out, "   %s\n", where.c_str());
        }
    }
    traceCount = 0;
    tracing = was;
}
}  // namespace benchalloc

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
// The nothrow forms skip orThrow() and hand back null on failure, as an exception leaving a
// noexcept function would end the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return orThrow(allocateAligned(size, align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return orThrow(allocateAligned(size, align)); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}

// free() takes blocks from both malloc and aligned_alloc, so each delete form can share it. The
// counter is not lowered: it tells allocations made, not blocks alive.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
