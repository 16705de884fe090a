#include "platform/ProcessMemory.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::ProcessMemory {

namespace {

// The stretch held in front of the heap's first huge page (volatile: the allocation must stay).
void* volatile heldFront = nullptr;

#if defined(__GLIBC__)
// Every block from the heap (large ones would otherwise get mappings of their own), and the heap
// never trimmed: the process is short-lived.
[[maybe_unused]] bool heapOnly() { return mallopt(M_MMAP_MAX, 0) && mallopt(M_TRIM_THRESHOLD, INT_MAX); }
#endif

} // namespace

void preferHugePages(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (bytes == 0 || bytes > std::size_t(INT_MAX))
        return;
    if (!heapOnly() || !mallopt(M_TOP_PAD, int(bytes)))
        return;
    // Grow the heap once by the whole region, while nothing in it has been touched yet.
    constexpr std::size_t kProbe = 1 << 20;
    char* const before = static_cast<char*>(sbrk(0));
    void* const probe = std::malloc(kProbe);
    if (!probe)
        return;
    char* const after = static_cast<char*>(sbrk(0));
    const auto first = reinterpret_cast<std::uintptr_t>(probe);
    const auto last = reinterpret_cast<std::uintptr_t>(after);
    constexpr std::uintptr_t kHuge = 2u << 20;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (first + page - 1) & ~(page - 1);
    const std::uintptr_t boundary = (first + kHuge - 1) & ~(kHuge - 1);
    // Only when the heap really grew by brk around the probe: a heap that cannot grow that way
    // lives in mappings elsewhere, and then there is nothing to mark.
    const bool marked = after > before && first + kProbe <= last && boundary + kHuge <= last
        && madvise(reinterpret_cast<void*>(start), (last & ~(page - 1)) - start, MADV_HUGEPAGE) == 0;
    std::free(probe);
    if (!marked)
        return;
    // Memory in front of the first 2 MiB boundary can only have small pages. Blocks are carved
    // from the front of the free region, so that stretch is held (never touched, so it costs
    // nothing) and the process's blocks start on the boundary.
    if (boundary - first > 64)
        heldFront = std::malloc(boundary - first - 32);
#else
    (void)bytes;
#endif
}

void prefaultHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (bytes == 0 || bytes > std::size_t(INT_MAX))
        return;
    // One arena for every thread, so blocks made on other threads come from here too.
    if (!heapOnly() || !mallopt(M_ARENA_MAX, 1))
        return;
    // One block of the whole size carves it from the heap, growing the heap if need be; freed,
    // it goes back to the heap's free top, from which the next blocks are cut.
    void* const block = std::malloc(bytes);
    if (!block)
        return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    std::free(block);
#else
    (void)bytes;
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform::ProcessMemory
