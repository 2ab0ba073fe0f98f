#include "HugePages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace HugePages {

void advise(void *data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (size < adviseFrom)
        return;
    // Every page the buffer touches, not only its whole huge pages: advice on part of a mapping
    // splits it, and a large block split so can no longer grow by remapping. The allocator then
    // copies it whole into fresh memory, which a save that typed a few letters into a 32 MiB note
    // paid with 150-250 ms of page faults. The kernel still backs only whole huge pages with them.
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    // The allocator keeps a few bytes of its own past the buffer's end, maybe on the next page.
    constexpr std::uintptr_t allocatorTail = 64;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size) + allocatorTail + page - 1)
            & ~(page - 1);
    // Only advice: where it is refused the pages are the usual ones.
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace HugePages
