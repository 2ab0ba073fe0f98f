#include "HeapTuning.h"

#include "HugePages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace HeapTuning {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void growHeapInHugePages()
{
#if defined(__GLIBC__)
    // Each step reserves address space only; pages are taken when written.
    constexpr int growthStep = 64 * 1024 * 1024;
    mallopt(M_TOP_PAD, growthStep);
    // A large block (below the size glibc maps on its own) makes the heap take its first step
    // now; freed, it joins the unused top again, which starts where the block did.
    void *block = std::malloc(growthStep / 4);
    if (!block)
        return;
    const auto unusedFrom = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto heapEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (heapEnd > unusedFrom)
        HugePages::advise(reinterpret_cast<void *>(unusedFrom), qsizetype(heapEnd - unusedFrom));
#endif
}

} // namespace HeapTuning
