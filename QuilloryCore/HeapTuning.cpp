#include "HeapTuning.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Where the heap's unused part began, and where the program break then was.
std::atomic<std::uintptr_t> heapFrontier{0};
std::atomic<std::uintptr_t> heapEnd{0};

// Each step of growth reserves this much address space; only written pages take memory.
constexpr int heapGrowthStep = 64 * 1024 * 1024;

} // namespace

namespace HeapTuning {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void growHeapInLargeSteps()
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    mallopt(M_TOP_PAD, heapGrowthStep);
    // A large block (below the size glibc maps on its own) makes the heap grow by a whole step
    // now; freed, it joins the top again and marks where the unused part begins.
    void *block = std::malloc(heapGrowthStep / 4);
    if (!block)
        return;
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    heapFrontier = std::uintptr_t(block) & ~(pageSize - 1);
    std::free(block);
    heapEnd = std::uintptr_t(sbrk(0));
#endif
}

void prefaultHeap(unsigned long bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t begin = heapFrontier;
    const std::uintptr_t end = heapEnd;
    if (begin == 0 || end <= begin)
        return;
    const std::uintptr_t length = std::min<std::uintptr_t>(bytes, end - begin) & ~std::uintptr_t(sysconf(_SC_PAGESIZE) - 1);
    // Fails harmlessly on kernels before 5.14: the faults then happen where they always did.
    ::madvise(reinterpret_cast<void *>(begin), length, MADV_POPULATE_WRITE);
#else
    (void)bytes;
#endif
}

} // namespace HeapTuning
