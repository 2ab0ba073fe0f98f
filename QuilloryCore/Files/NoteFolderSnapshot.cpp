/*
 * Reads the directory and layout whatever happens, then makes the folder, lists folders and lists
 * notes, each step only when the one before succeeded, keeping the first failure.
 */
#include "NoteFolderSnapshot.h"

NoteFolderSnapshot NoteFolderSnapshot::take(const NoteFileStore &store)
{
    NoteFolderSnapshot snapshot;
    snapshot.directory = store.directory();
    snapshot.layout = store.loadLayout();
    if (auto created = store.ensureDirectoryExists(); !created) {
        snapshot.failure = created.error();
    } else if (auto folders = store.listFolders(); !folders) {
        snapshot.failure = folders.error();
    } else {
        snapshot.folders = *std::move(folders);
        if (auto notes = store.listNotes(); !notes)
            snapshot.failure = notes.error();
        else
            snapshot.notes = *std::move(notes);
    }
    return snapshot;
}
