#pragma once

// Room for the many small texts one background pass over the folder reads and keeps. The texts
// of a large folder fill more than a hundred megabytes of fresh memory at once, and on a virtual
// machine the first touch of each 4 KiB page costs tens of microseconds: several times what
// reading the files costs. Carved from blocks that grow to a few megabytes, backed by huge pages
// where the system gives them, the same texts fault a few dozen times instead of tens of
// thousands. A block lives while any text in it does (each text holds a reference to its block).
// One arena per reading thread; it is not shared.

#include <QtGlobal>
#include <memory>

class NoteTextArena final
{
    Q_DISABLE_COPY_MOVE(NoteTextArena)

public:
    NoteTextArena() = default;

    struct Room
    {
        // size bytes, aligned for UTF-16 code units.
        char *data = nullptr;
        // Keeps data alive.
        std::shared_ptr<const char> block;
    };
    // Room for size bytes (at most largestText).
    Room allocate(qsizetype size);

    // A larger text fills fresh memory of its own size, which the reader backs with huge pages
    // itself; it would only leave large holes in a block.
    static constexpr qsizetype largestText = 256 * 1024;
    // Blocks grow from the size of the first text (a pass that reads one note keeps no more
    // than that note) by doubling up to this size.
    static constexpr qsizetype largestBlock = 8 * 1024 * 1024;

private:
    std::shared_ptr<char> m_block;
    qsizetype m_blockSize = 0;
    qsizetype m_used = 0;
};
