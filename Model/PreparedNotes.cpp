/*
 * Takes the folder's snapshot and, unless it failed, makes one note for each listed file, in the
 * snapshot's order, on the calling thread.
 */
#include "PreparedNotes.h"

#include <QThread>

PreparedNotes PreparedNotes::take(const NoteFileStore &store, QThread *owner)
{
    PreparedNotes prepared{NoteFolderSnapshot::take(store), {}};
    // When listing fails, items stays empty.
    if (prepared.snapshot.failure)
        return prepared;
    prepared.items.reserve(size_t(prepared.snapshot.notes.size()));
    for (const NoteFileInfo &info : std::as_const(prepared.snapshot.notes)) {
        auto item = std::make_unique<NoteItem>(info);
        // From here on only the owner's thread touches it.
        item->moveToThread(owner);
        prepared.items.push_back(std::move(item));
    }
    return prepared;
}
