/*
 * Hands out 8-byte-aligned slices of one current block and starts a fresh block when the rest is
 * too small; older blocks live on through the shared pointer each Room carries. Blocks grow from
 * the first request by doubling up to largestBlock, and those of 2 MiB or more are rounded up to
 * whole huge pages.
 */
#include "NoteTextArena.h"

#include "QuilloryCore/Support/HugePages.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qsizetype hugePage = 2 * 1024 * 1024;
constexpr qsizetype alignment = 8;

} // namespace

NoteTextArena::Room NoteTextArena::allocate(qsizetype size)
{
    Q_ASSERT(size >= 0 && size <= largestText);
    // Rounds up to a multiple of 8 (13 becomes 16), so the next room starts aligned too.
    const qsizetype needed = (size + alignment - 1) & ~(alignment - 1);
    if (!m_block || m_blockSize - m_used < needed) {
        // With no block yet m_blockSize is 0, so the first block is just needed; a later one
        // doubles the last, e.g. 16, then 32.
        qsizetype blockSize = std::max(needed, std::min(largestBlock, m_blockSize * 2));
        char *data;
        if (blockSize >= hugePage) {
            // Whole huge pages, so that the block has no edge of small ones.
            blockSize = (blockSize + hugePage - 1) & ~(hugePage - 1);
            data = static_cast<char *>(std::aligned_alloc(size_t(hugePage), size_t(blockSize)));
            if (data)
                HugePages::advise(data, blockSize);
        } else {
            // At least one byte, so that an empty first text still gets a block.
            data = static_cast<char *>(std::malloc(size_t(std::max<qsizetype>(blockSize, 1))));
        }
        Q_CHECK_PTR(data);
        m_block = std::shared_ptr<char>(data, [](char *block) { std::free(block); });
        m_blockSize = blockSize;
        m_used = 0;
    }
    Room room{m_block.get() + m_used, m_block};
    m_used += needed;
    return room;
}
