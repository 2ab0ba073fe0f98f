// Reading and writing the hidden layout file.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"

namespace {

// The layout file holds names of folders and notes; anything near the note size limit is not a
// file this program wrote, and reading it would only cost memory.
constexpr qint64 maxLayoutBytes = NoteFileStore::maxReadableBytes;

} // namespace

SidebarLayout NoteFileStore::loadLayout() const
{
    const auto file =
        NoteFileSystem::readRegularFile(NoteFileName::childPath(m_directory, layoutFileName.toString()), maxLayoutBytes);
    if (!file || file->size > maxLayoutBytes)
        return {};
    return SidebarLayout::fromJson(file->bytes);
}

Expected<void, NoteFileStoreFailure> NoteFileStore::saveLayout(const SidebarLayout &layout) const
{
    const auto written = NoteFileSystem::writeAtomically(
        NoteFileName::childPath(m_directory, layoutFileName.toString()), layout.toJson(), std::nullopt);
    if (!written)
        return Unexpected{NoteFileStoreFailure(written.error())};
    return {};
}
