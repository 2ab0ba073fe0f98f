#pragma once

// The process-wide set-up that the application and its tests share, once the application
// object exists: icons found by their freedesktop names also outside a desktop session, the
// default locale, and Qt's own strings (key names, dialog buttons) in that locale's language.
// What only the running application wants (its identity, the single instance, its own wording
// of Qt's texts) stays with the application. Before any of it, the allocator is told how to
// keep large blocks (see mapLargeBlocks()).

class QLocale;

namespace ApplicationSetup {

// Call after the QGuiApplication is made; the translator it installs lives as long as that.
void run(const QLocale &locale);

// Call first, before any thread starts. A text document keeps a note's characters in one buffer
// that doubles as a long text goes in; glibc keeps blocks below its moving mmap threshold (which
// rises to 32 MiB once such blocks are freed) in the heap, where a doubling that cannot grow in
// place copies the whole buffer into fresh pages: one slice of a 32 MiB one-line note then held
// the window 50-300 ms (8 and 16 MiB copied in one turn). Blocks from this size on are mapped of
// their own, and grow by remapping, with no copy.
void mapLargeBlocks();
constexpr int largeBlockSize = 1024 * 1024;
constexpr int heapKeptFree = 32 * 1024 * 1024;

} // namespace ApplicationSetup
