#pragma once

// Backing large buffers that are filled at once with transparent huge pages. A whole note read
// and decoded fills fresh buffers of 32 and 64 MiB, and each first touch of a 4 KiB page faults:
// on a virtual machine 10-30 us each, more than half of reading a 32 MiB note. The system's
// transparent huge pages are commonly enabled only where asked ("madvise"), so the reader asks.

#include <QtGlobal>

namespace HugePages {

// A buffer this large, about to be filled at once, is worth asking for.
constexpr qsizetype adviseFrom = 4 * 1024 * 1024;

// Asks the kernel to back the whole 2 MiB pages inside a buffer not yet written with huge pages,
// leaving the buffer free to grow where it is. Does nothing for a smaller buffer or where the
// system has no such pages.
void advise(void *data, qsizetype size);

} // namespace HugePages
